#pragma once
// The input of au-host measure: the audio file, read a stretch at a time as the plug-in pulls it,
// and the playback that hands it to the plug-in through the render callback.

#include "host/Measure.h"
#include "reports/AudioFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// The file's audio, read once and in order a stretch at a time as the plug-in pulls it, so that
// a long file is never held in memory whole and standard input is measured as it arrives. Its
// frames are numbered from the first frame of the playback on.
class FileStream
{
public:
  explicit FileStream(const MeasureOptions& options) : mOptions(options), mStart(options.firstFrame)
  {
    audioFileInit(&mChunk);
  }
  ~FileStream()
  {
    audioFileFree(&mChunk);
    if (mFile && mFile != stdin)
      std::fclose(mFile);
  }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Reads the header; false where it cannot (ErrorText says why).
  bool Open();

  // The frames the file holds, where they are known before it is read (a file that can seek).
  uint64_t Frames() const { return mStream.frames; }
  bool FramesKnown() const { return mStream.frames != kAudioFileUnknownLength; }
  // Where the header announces more frames than the file held, once it has been read to its end.
  bool CutShort() const { return mStream.ended && mStream.announcedFrames > mStream.framesRead; }
  // The frames an AIFF header counts where that is more than its sound chunk holds, once the
  // chunk has been read to its end; else 0.
  uint64_t HeaderCount() const
  {
    return mStream.ended && mStream.countedFrames > mStream.announcedFrames ? mStream.countedFrames : 0;
  }
  uint64_t FramesRead() const { return mStream.framesRead; }
  uint32_t SampleRate() const { return mStream.sampleRate; }
  uint32_t ChannelMask() const { return mStream.channelMask; }
  uint16_t Bits() const { return mStream.bits; }
  uint16_t Channels() const { return mStream.channels; }
  // Only samples stored as floats can be other than finite numbers.
  bool MayHoldNonFinite() const { return audioFileStreamHoldsFloats(&mStream); }
  // Whether the last Open or Fetch failed, and why.
  bool Failed() const { return mFolder || mError != AudioFileResult::kOk; }
  std::string ErrorText() const;

  // Makes up to `frames` frames from position on available (position at or after that of the
  // last call); returns how many the file holds there, fewer only at its end. A stretch is read
  // as a block needs it, 64 KB of samples at the least: small enough for the C library to serve
  // from memory it has used before, where a stretch of a whole short file came as fresh pages,
  // each a fault on first touch.
  uint32_t Fetch(uint64_t position, uint32_t frames);
  // Ends the input where it was read to: Fetch reads no more, and what was read is still handed
  // out, which is as much as a whole stretch whatever the block size.
  void Stop() { mStopped = true; }
  // Channel c from the position of the last Fetch on.
  const float* Channel(uint32_t c, uint64_t position) const
  {
    return mChunk.samples + size_t(c) * mChunk.frames + (position - mStart);
  }

private:
  static constexpr uint32_t kChunkSamples = 16384;

  // Keeps the reader's code, and where a read of the system's failed its reason, which the
  // reader leaves in errno; returns the code.
  AudioFileResult Note(AudioFileResult code);

  const MeasureOptions& mOptions;
  FILE* mFile = nullptr;
  AudioFileStream mStream{};
  AudioFileBuffer mChunk;
  uint64_t mStart;  // the frame of the chunk's first frame
  AudioFileResult mError = AudioFileResult::kOk;
  bool mFolder = false;  // the input is a folder, which the reader would take for a file that fails to read
  int mSystemError = 0;
  bool mStopped = false;
};

// The file's audio, handed to the plug-in through the render callback, and the transport the
// host reports: playing, at the frames rendered so far. Past the end of what is played (the file's
// end, or where the render was stopped) the input is silent; the transport plays on through the
// plug-in's latency, for the audio it still holds.
struct Playback
{
  FileStream* input;
  uint64_t first;  // the frame the transport starts at
  uint64_t end;
  uint64_t position = first;
  uint64_t nonFinite = 0;  // input samples that were not finite numbers, which the plug-in hears as silence
  uint64_t latency = 0;    // the frames the transport plays past the end

  uint64_t Played() const { return position - first; }
  bool Playing() const { return position < end || position - end < latency; }
};

// The render callback, whose refCon is the Playback. Points the plug-in's input buffers at the
// file's samples, which it only reads, rather than copying them; past the end of what is played,
// or beyond the file's channels, its own buffers are filled with silence.
OSStatus SupplyInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* data);

}  // namespace host
