#pragma once
// au-host measuring a file through the product: a folder of its own for each test, the files it
// measures, and runs of au-host measure, plain or ended by a signal.

#include "StateChunk.h"
#include "ToneFile.h"

#include "reports/AudioFile.h"
#include "tests/meter-plugin/PluginFixture.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace au_host_file_test {

using product_test::StateChunkText;
using vtest::Quoted;
using vtest::Shell;

struct Measurement
{
  int status = -1;
  std::string out;
  std::string err;
};

// The numbers of a report of "NAME: VALUE" lines, or of one JSON object of such pairs, by name.
inline std::map<std::string, double> ReportValues(const std::string& report)
{
  std::map<std::string, double> values;
  std::string text;
  for (char c : report)
    if (c != '"')
      text += c == '{' || c == '}' || c == ',' ? '\n' : c;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (const size_t colon = line.rfind(": "); colon != std::string::npos)
    {
      const size_t start = line.find_first_not_of(' '), end = line.find_last_not_of(' ', colon - 1) + 1;
      values[line.substr(start, end - start)] = std::atof(line.c_str() + colon + 2);
    }
  return values;
}

// Every file of a folder by name, with its bytes; the run's own stderr.txt, and folders, left out.
inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (const std::string name = entry.path().filename().string(); name != "stderr.txt" && !entry.is_directory())
      contents[name] = plugin_test::ReadFile(entry.path().string());
  return contents;
}

// Shell text that waits, a bounded while, until the au-host run $pid renders: until a file it
// staged without a name (its --out file, which nothing shows in the folder meanwhile) holds at
// least that many bytes.
inline std::string UntilItsOutputHolds(uint64_t bytes)
{
  return "holds() { for f in /proc/$pid/fd/*; do case \"$(readlink \"$f\")\" in *' (deleted)') "
         "[ \"$(stat -L -c %s \"$f\")\" -ge " +
         std::to_string(bytes) +
         " ] && return 0;; esac; done; return 1; }; "
         "n=0; until holds || [ $n -ge 2000 ]; do n=$((n + 1)); done; ";
}

// Every file a run can write: the command, the option that names it and the file's extension.
const struct
{
  const char* command;
  const char* option;
  const char* extension;
} kOutputs[] = {
  {"measure", "--out", ".wav"}, {"measure", "--state-out", ".plist"}, {"measure", "--csv", ".csv"},
  {"measure", "--log", ".log"}, {"editor", "--png", ".png"},
};

class AuHostFile : public ::testing::Test
{
protected:
  // A mono 48 kHz file: `silence` seconds, then `tone` seconds of 1 kHz at half full scale
  // (-6 dBFS), then `tail` seconds of silence.
  std::string ToneFile(const std::string& name, double silence, double tone, double tail = 0.0, uint16_t bits = 32)
  {
    constexpr uint32_t kRate = 48000;
    const auto start = uint32_t(std::lround(silence * kRate));
    const auto end = start + uint32_t(std::lround(tone * kRate));
    const auto frames = end + uint32_t(std::lround(tail * kRate));
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    EXPECT_EQ(audioFileAllocate(&buffer, frames, 1, bits, kRate, 0), AudioFileResult::kOk);
    for (uint32_t n = start; n < end; ++n)
      buffer.samples[n] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * (n - start) / kRate));
    const std::string path = Path(name);
    EXPECT_EQ(audioFileWriteWav(&buffer, path.c_str()), AudioFileResult::kOk);
    audioFileFree(&buffer);
    return path;
  }

  // au-host measure with the arguments, its input redirected as the shell text says (if at all).
  Measurement Measure(const std::string& arguments, const std::string& input = "")
  {
    const std::string errors = Path("stderr.txt");
    Measurement result;
    const auto shell = Shell(input + "HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " measure " + arguments +
                             " 2>" + Quoted(errors));
    result.status = shell.status;
    result.out = shell.out;
    result.err = plugin_test::ReadFile(errors);
    return result;
  }

  // au-host measure with the arguments, run from the folder in the background with a FIFO in.fifo
  // made for its input, after which the shell text `writer` runs (one that writes to the FIFO
  // keeps it open on descriptor 3 until the run has ended). Once the shell test `waiting` holds of
  // the run's process ($pid), or after ten seconds, the run is sent the signal.
  Measurement Signalled(const std::string& arguments, const char* signal, const std::string& waiting,
                        const std::string& writer = "")
  {
    std::remove(Path("in.fifo").c_str());
    const auto run = Shell("cd " + Quoted(folder) + " && mkfifo in.fifo && { HOME=" + Quoted(folder) + " " +
                           Quoted(AU_HOST) + " measure " + arguments + " 2>stderr.txt & pid=$!; " + writer +
                           "n=0; until " + waiting + " || [ $n -ge 500 ]; do n=$((n + 1)); sleep 0.02; done; kill -" +
                           signal + " $pid; wait $pid; status=$?; exec 3>&-; exit $status; }");
    return {run.status, run.out, plugin_test::ReadFile(Path("stderr.txt"))};
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  std::string folder = plugin_test::TempFolder();
};

}  // namespace au_host_file_test
