#include "host/MeasureInput.h"

#include "host/SystemReason.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace host {

namespace {

// Why the input cannot be read: an open or a read the system failed, with the system's reason
// (systemError, an errno, or 0 for none), else the reader's code.
std::string ReadError(AudioFileResult code, int systemError)
{
  using enum AudioFileResult;
  if (systemError != 0)
    return SystemReason(FileStep::kRead, systemError);
  switch (code)
  {
    case kCannotOpen: return "cannot open it";
    case kNotAudioFile: return "it is not a WAV or AIFF file (give --raw for headerless PCM)";
    case kUnsupported: return "its sample format is not supported";
    case kRateTooHigh: return "its sample rate is above 4294967295 Hz, far more than the plug-in runs at";
    // Whether a format follows the audio a pipe cannot tell: it cannot go back to the audio.
    case kAudioBeforeFormat:
      return "no format comes before its audio, and a pipe cannot go back to the audio once a format after it "
             "has been read (a format after the audio is read from a file)";
    case kTooMuchBeforeAudio: return "more than 64 MB come before its audio, or after it in the search for its format";
    case kInterrupted: return "it was interrupted before its header had arrived";
    case kNoTemporary:
    case kNoSamples: return "it is too large to hold in memory";
    default: return "its header is damaged";
  }
}

// A float is not finite when its exponent bits are all set; four are tested at a time, each lane
// counting its own (a block's count fits a lane).
uint64_t CountNonFinite(const float* samples, UInt32 frames)
{
  using Four = uint32_t __attribute__((vector_size(4 * sizeof(uint32_t))));
  constexpr uint32_t kExponent = 0x7f800000u;
  Four lanes = {};
  UInt32 i = 0;
  for (; i + 4 <= frames; i += 4)
  {
    Four bits;
    std::memcpy(&bits, samples + i, sizeof bits);
    lanes -= Four((bits & kExponent) == kExponent);  // a true lane is all ones, -1
  }
  uint64_t count = uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  for (; i < frames; ++i)
    count += !std::isfinite(samples[i]);
  return count;
}

}  // namespace

bool FileStream::Open()
{
  mFile = mOptions.file == "-" ? stdin : std::fopen(mOptions.file.c_str(), "rb");
  if (!mFile)
  {
    mSystemError = errno;
    mError = AudioFileResult::kCannotOpen;
    return false;
  }
  struct stat info;
  mFolder = fstat(fileno(mFile), &info) == 0 && S_ISDIR(info.st_mode);
  if (mFolder)
    return false;
  const RawFormat& raw = mOptions.rawFormat;
  return Note(mOptions.raw ? audioFileStreamOpenRaw(&mStream, mFile, raw.channels, raw.bits, raw.sampleRate, 0,
                                                    raw.altEncoding, raw.bigEndian)
                           : audioFileStreamOpen(&mStream, mFile)) == AudioFileResult::kOk;
}

std::string FileStream::ErrorText() const
{
  return mFolder ? "it is a folder, not a file" : ReadError(mError, mSystemError);
}

uint32_t FileStream::Fetch(uint64_t position, uint32_t frames)
{
  const uint64_t end = mStart + mChunk.frames;
  if (position + frames > end && !mStream.ended && !mStopped)
  {
    const uint32_t stretch = std::max(frames, kChunkSamples / mStream.channels);
    if (Note(audioFileStreamRead(&mStream, &mChunk, uint32_t(end - position), stretch)) != AudioFileResult::kOk)
      return 0;
    mStart = position;
  }
  return uint32_t(std::min<uint64_t>(frames, mStart + mChunk.frames - position));
}

AudioFileResult FileStream::Note(AudioFileResult code)
{
  const int error = errno;
  mError = code;
  // A read ended by the person's own signal failed for the system, but is no failed read.
  mSystemError = code != AudioFileResult::kOk && code != AudioFileResult::kInterrupted && std::ferror(mFile) ? error
                                                                                                             : 0;
  return code;
}

OSStatus SupplyInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* data)
{
  auto* playback = static_cast<Playback*>(refCon);
  FileStream& input = *playback->input;
  const bool silent = playback->position >= playback->end;
  if (!silent && input.Fetch(playback->position, frames) < frames)
    return kAudioUnitErr_NoConnection;  // input.Failed() tells, and ErrorText() why
  for (UInt32 c = 0; c < data->mNumberBuffers; ++c)
  {
    AudioBuffer& buffer = data->mBuffers[c];
    if (c < input.Channels() && !silent)
    {
      const float* samples = input.Channel(c, playback->position);
      if (input.MayHoldNonFinite())
        playback->nonFinite += CountNonFinite(samples, frames);
      buffer.mData = const_cast<float*>(samples);
    }
    else if (buffer.mData)
      std::fill_n(static_cast<float*>(buffer.mData), frames, 0.0f);
  }
  return noErr;
}

}  // namespace host
