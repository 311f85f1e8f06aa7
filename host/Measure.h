#pragma once
// au-host measure: renders an audio file through the plug-in, block by block, as a host playing
// it offline would, and reports the plug-in's output parameters.

#include "host/Exports.h"
#include "host/HostedUnit.h"
#include "host/StagedFiles.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

// How a headerless PCM file is laid out: "CHANNELS:BITS:RATE", then optionally ":float" (32-bit
// floats) or ":unsigned" (8-bit), and ":be" for big-endian samples.
struct RawFormat
{
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint32_t sampleRate = 0;
  bool altEncoding = false;
  bool bigEndian = false;
};
// An empty string, or which part of the text is not such a description: the limit it passes, an
// option that does not go with the width given, or one given twice.
std::string ParseRawFormat(const std::string& text, RawFormat& format);

struct MeasureOptions
{
  std::string file;
  bool raw = false;  // the file is headerless PCM of rawFormat
  RawFormat rawFormat;
  std::string preset;
  std::vector<std::string> sets;
  UInt32 block = 512;
  bool json = false;
  std::string out;
  std::string stateIn;
  std::string stateOut;
  // The transport's position at the file's first frame: 0, as a host plays a file from its start;
  // tests set it near the end of 32-bit frame counts.
  uint64_t firstFrame = 0;
  ExportFiles exports;  // made through the editor's export buttons after the last block
};

// What a command built on measure does around the render; each returns an empty string, or what
// went wrong.
struct MeasureStages
{
  // Stages the command's own files, before the run stages its own: the run holds the signals by
  // then, so that none ends it with a staged file left behind.
  std::function<std::string()> stage;
  std::function<std::string()> beforeFirstBlock;  // the settings are made, nothing is rendered
  // After each block, with the seconds of audio rendered so far; false stops the render there, and
  // the report, the processed audio and the state cover what was rendered.
  std::function<bool(double)> afterBlock;
  std::function<std::string()> afterLastBlock;  // before the files and the report are written
  // The editor the command keeps open, whose buttons make the exports; while none is open, one
  // is opened for them.
  EditorHost* editor = nullptr;
  // Where the command stages files of its own, which the run then moves into place with its own
  // once it has succeeded; without it the run stages its files alone.
  StagedFiles* files = nullptr;
  // Whether the measurement history a state brings stays, before the file's: an editor shows
  // it. A measure is a take of its own, whose exports and saved state cover the file alone.
  bool keepsHistory = false;
  // Whether the editor may be changed between the settings and the exports (by the command's
  // clicks, or by a person at its window), so that what its buttons show is known only then.
  bool editorMayChange = false;
};

// Prints the report on stdout, then moves the files into place; returns an empty string, or what
// went wrong. A report standard output could not take fails the run, which then leaves every path
// as it found it.
std::string Measure(AudioUnit unit, const MeasureOptions& options, const MeasureStages& stages = {});

// Flushes what was printed on stdout; returns an empty string, or what went wrong (a full disk: a
// result that never arrived is no success).
std::string FlushStandardOutput();

}  // namespace host
