#include "host/Measure.h"

#include "host/AutomaticExport.h"
#include "host/EndSignals.h"
#include "host/SystemReason.h"
#include "host/Tell.h"
#include "platform/CoreFoundation/CFRunLoop.h"
#include "reports/AudioFile.h"
#include "reports/AudioFileIO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

namespace {

// An input that is a folder, which the reader would take for a file that fails to read.
constexpr int kFolder = 1;

// Why the input cannot be read: an open or a read the system failed, with the system's reason
// (systemError, an errno, or 0 for none), else the reader's code.
std::string ReadError(int code, int systemError)
{
  if (systemError != 0)
    return SystemReason(FileStep::kRead, systemError);
  switch (code)
  {
    case kFolder: return "it is a folder, not a file";
    case audiofile::kCannotOpen: return "cannot open it";
    case audiofile::kNotAudioFile: return "it is not a WAV or AIFF file (give --raw for headerless PCM)";
    case audiofile::kUnsupported: return "its sample format is not supported";
    case audiofile::kRateTooHigh: return "its sample rate is above 4294967295 Hz, far more than the plug-in runs at";
    // Whether a format follows the audio a pipe cannot tell: it cannot go back to the audio.
    case audiofile::kAudioBeforeFormat:
      return "no format comes before its audio, and a pipe cannot go back to the audio once a format after it "
             "has been read (a format after the audio is read from a file)";
    case audiofile::kTooMuchBeforeAudio:
      return "more than 64 MB come before its audio, or after it in the search for its format";
    case audiofile::kInterrupted: return "it was interrupted before its header had arrived";
    case audiofile::kNoTemporary:
    case audiofile::kNoSamples: return "it is too large to hold in memory";
    default: return "its header is damaged";
  }
}

constexpr const char* kInterrupted = "interrupted";

// The plug-in's integrated loudness and loudness range hold an hour of the audio they measure.
constexpr double kLoudnessHorizonSeconds = 3600.0;

// Why the audio writer failed, which it says by its code and, where the system refused it, errno:
// "cannot write TARGET: " and the cause. Called at once, before anything else can change errno.
std::string WriteProblem(const std::string& target, int code)
{
  const int error = errno;
  std::string cause;
  switch (code)
  {
    case audiofile::kCannotOpen: cause = SystemReason(FileStep::kCreate, error); break;
    case audiofile::kWriteFailed: cause = SystemReason(FileStep::kWrite, error); break;
    case audiofile::kTooLarge: cause = "it would pass the 4 GiB of audio that a WAV file's sizes can count"; break;
    case audiofile::kNoTemporary: cause = "not enough memory to encode it"; break;
    default: cause = "its format cannot be written";
  }
  return "cannot write " + target + ": " + cause;
}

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

  // Reads the header; returns 0, or the reader's code or kFolder (ErrorText says why).
  int Open()
  {
    mFile = mOptions.file == "-" ? stdin : std::fopen(mOptions.file.c_str(), "rb");
    if (!mFile)
    {
      mSystemError = errno;
      return mError = audiofile::kCannotOpen;
    }
    struct stat info;
    if (fstat(fileno(mFile), &info) == 0 && S_ISDIR(info.st_mode))
      return mError = kFolder;
    const RawFormat& raw = mOptions.rawFormat;
    return Note(mOptions.raw ? audioFileStreamOpenRaw(&mStream, mFile, raw.channels, raw.bits, raw.sampleRate, 0,
                                                      raw.altEncoding, raw.bigEndian)
                             : audioFileStreamOpen(&mStream, mFile));
  }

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
  int Error() const { return mError; }
  // Why the last Open or Fetch failed.
  std::string ErrorText() const { return ReadError(mError, mSystemError); }

  // Makes up to `frames` frames from position on available (position at or after that of the
  // last call); returns how many the file holds there, fewer only at its end. A stretch is read
  // as a block needs it, 64 KB of samples at the least: small enough for the C library to serve
  // from memory it has used before, where a stretch of a whole short file came as fresh pages,
  // each a fault on first touch.
  uint32_t Fetch(uint64_t position, uint32_t frames)
  {
    const uint64_t end = mStart + mChunk.frames;
    if (position + frames > end && !mStream.ended && !mStopped)
    {
      const uint32_t stretch = std::max(frames, kChunkSamples / mStream.channels);
      if (Note(audioFileStreamRead(&mStream, &mChunk, uint32_t(end - position), stretch)) != 0)
        return 0;
      mStart = position;
    }
    return uint32_t(std::min<uint64_t>(frames, mStart + mChunk.frames - position));
  }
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
  int Note(int code)
  {
    const int error = errno;
    mError = code;
    // A read ended by the person's own signal failed for the system, but is no failed read.
    mSystemError = code != 0 && code != audiofile::kInterrupted && std::ferror(mFile) ? error : 0;
    return code;
  }

  const MeasureOptions& mOptions;
  FILE* mFile = nullptr;
  AudioFileStream mStream{};
  AudioFileBuffer mChunk;
  uint64_t mStart;  // the frame of the chunk's first frame
  int mError = 0;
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

// Points the plug-in's input buffers at the file's samples, which it only reads, rather than
// copying them; past the end of what is played, or beyond the file's channels, its own buffers are
// filled with silence.
OSStatus SupplyInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* data)
{
  auto* playback = static_cast<Playback*>(refCon);
  FileStream& input = *playback->input;
  const bool silent = playback->position >= playback->end;
  if (!silent && input.Fetch(playback->position, frames) < frames)
    return kAudioUnitErr_NoConnection;  // the reason is in input.Error()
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

// Renders block after block from the playback position on, as a host playing offline does:
// between blocks the run loop's clock advances by the audio time rendered and the loop runs, so
// that the idle timer sees one tick per 20 ms of audio on any machine.
class Renderer
{
public:
  Renderer(AudioUnit unit, Playback& playback, UInt32 channels, UInt32 block, double sampleRate)
  : mUnit(unit),
    mPlayback(playback),
    mChannels(channels),
    mBlock(block),
    mSampleRate(sampleRate),
    mScratch(size_t(block) * channels),
    mListStorage(AudioBufferListSize(channels))
  {
  }

  // The output of the last block, channel after channel.
  std::vector<const float*> Output() const
  {
    std::vector<const float*> channels(mChannels);
    for (UInt32 c = 0; c < mChannels; ++c)
      channels[c] = static_cast<const float*>(List()->mBuffers[c].mData);
    return channels;
  }

  // Renders at most one block; the plug-in's output is in List() until the next call.
  OSStatus Render(UInt32 frames)
  {
    AudioBufferList* list = List();
    list->mNumberBuffers = mChannels;
    for (UInt32 c = 0; c < mChannels; ++c)
      list->mBuffers[c] = AudioBuffer{1, frames * UInt32(sizeof(float)), &mScratch[size_t(c) * mBlock]};
    AudioTimeStamp time{};
    time.mSampleTime = double(mPlayback.position);
    time.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    if (const OSStatus status = AudioUnitRender(mUnit, &flags, &time, 0, frames, list); status != noErr)
      return status;
    mPlayback.position += frames;
    const auto targetNs = int64_t(std::llround(double(mPlayback.Played()) * 1e9 / mSampleRate));
    platform::AdvanceClock(double(targetNs - mClockNs) / 1e9);
    mClockNs = targetNs;
    platform::RunMainLoop();
    return noErr;
  }

  AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(mListStorage.data()); }
  const AudioBufferList* List() const { return reinterpret_cast<const AudioBufferList*>(mListStorage.data()); }

private:
  AudioUnit mUnit;
  Playback& mPlayback;
  UInt32 mChannels;
  UInt32 mBlock;
  double mSampleRate;
  std::vector<float> mScratch;
  std::vector<uint8_t> mListStorage;
  int64_t mClockNs = 0;
};

OSStatus TransportState(void* userData, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                        Float64* cycleStart, Float64* cycleEnd)
{
  const auto* playback = static_cast<const Playback*>(userData);
  // The file is one take: the transport plays from its first frame and stops once the plug-in has
  // put out its last.
  *playing = playback->Playing();
  *changed = playback->position == playback->first;
  *sample = double(playback->position);
  *cycling = false;
  *cycleStart = *cycleEnd = 0.0;
  return noErr;
}

// A bar on stderr while a long file renders, when someone is watching the terminal. It redraws only
// when the percentage moves and wipes itself at the end, so the report or an error line stands alone.
class ProgressBar
{
public:
  ProgressBar(uint64_t total, double sampleRate)
  : mTotal(total), mShown(isatty(STDERR_FILENO) && total > kMinimumSeconds * sampleRate)
  {
  }
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(uint64_t done)
  {
    if (!mShown)
      return;
    const int percent = int(done * 100 / mTotal);
    if (percent == mPercent)
      return;
    mPercent = percent;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kWidth - filled), ' ').c_str(), percent);
    std::fflush(stderr);
  }

  void Clear()
  {
    if (mShown && mPercent >= 0)
      std::fprintf(stderr, "\r%*s\r", kWidth + 7, "");
    mPercent = -1;
  }

private:
  static constexpr int kWidth = 40;
  static constexpr double kMinimumSeconds = 5.0;
  uint64_t mTotal;
  bool mShown;
  int mPercent = -1;
};

// The plug-in's latency in frames, as it reports it now; none where it reports none, or one no
// file could play through.
uint64_t LatencyFrames(AudioUnit unit, double sampleRate)
{
  Float64 seconds = 0.0;
  UInt32 size = sizeof seconds;
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size) != noErr)
    return 0;
  const double frames = std::round(seconds * sampleRate);
  return frames > 0.0 && frames < 0x1p32 ? uint64_t(frames) : 0;
}

// The plug-in writes its output parameters every 50 ms of audio, from its idle hook, and only while
// "WriteAutomationData" is on: the file's last stretch would not show, and where the writes fall
// would follow the block size. With "Play" off the plug-in passes the audio through unmeasured
// while that clock runs on, so a tenth of a second rendered so, with the writing on, has it write
// them once more, from the measurement as the file left it. Both settings then take back the
// values they had, so that the state saved and the editor shown keep the user's.
std::string WriteFinalOutputs(HostedUnit& hosted, Renderer& renderer, UInt32 block, double sampleRate)
{
  const std::optional<ParameterDescription> play = hosted.Find("Play");
  const std::optional<ParameterDescription> write = hosted.Find("WriteAutomationData");
  if (!play || !write)
    return "";  // another plug-in: nothing to write
  const float playing = hosted.Value(play->id), writing = hosted.Value(write->id);
  hosted.Set(play->id, 0.0f);
  hosted.Set(write->id, 1.0f);
  const auto padding = UInt32(std::ceil(sampleRate / 10.0));
  for (UInt32 done = 0; done < padding;)
  {
    const UInt32 frames = std::min(block, padding - done);
    if (const OSStatus status = renderer.Render(frames); status != noErr)
      return "the plug-in failed to render after the last frame (status " + std::to_string(status) + ")";
    done += frames;
  }
  hosted.Set(write->id, writing);
  hosted.Set(play->id, playing);
  return "";
}

// Clears the measurement history as the plug-in's Reset button does, a press and a release. The
// reset lets the graph scroll again; "Graph Scroll", like "Reset" itself, then takes back the value
// it had, so that the state saved and the editor shown keep the user's.
void ResetMeasurement(HostedUnit& hosted)
{
  const std::optional<ParameterDescription> reset = hosted.Find("Reset");
  if (!reset)
    return;  // another plug-in: nothing to reset
  const std::optional<ParameterDescription> scroll = hosted.Find("Graph Scroll");
  const float pressed = hosted.Value(reset->id), scrolling = scroll ? hosted.Value(scroll->id) : 0.0f;
  for (const float value : {0.0f, 1.0f, pressed})
    hosted.Set(reset->id, value);
  if (scroll)
    hosted.Set(scroll->id, scrolling);
}

// One "NAME: VALUE" line per output parameter, or with json one object on one line whose keys are
// the names in the plug-in's order and whose values are numbers with two decimals (null if a value
// is not a finite number, which JSON cannot hold).
void Report(const HostedUnit& hosted, bool json)
{
  std::string text = json ? "{" : "";
  for (const ParameterDescription& parameter : hosted.Parameters())
  {
    if (!parameter.Output())
      continue;
    const double number = hosted.Value(parameter.id);
    char value[64];
    std::snprintf(value, sizeof value, "%.2f", number);  // "C" locale
    if (json && !std::isfinite(number))
      std::snprintf(value, sizeof value, "null");  // JSON has no infinities
    if (json)
      text += (text.size() > 1 ? ", \"" : "\"") + parameter.name + "\": " + value;
    else
      text += parameter.name + ": " + value + "\n";
  }
  std::fputs((json ? text + "}\n" : text).c_str(), stdout);
}

// The channels a "Channel Config" value measures, numbered from 1, by the text the plug-in shows
// for it: "Stereo" the first two, "Left" the first, "Right" the second, every other the first ones
// up to the whole part of its last number ("2.0 Ch" two, "5.1/6.0 Ch" six).
struct MeasuredChannels
{
  unsigned first = 1, last = 2;
  unsigned Count() const { return last + 1 - first; }
};

MeasuredChannels ChannelsOf(const std::string& config)
{
  if (config == "Left" || config == "Right")
    return config == "Left" ? MeasuredChannels{1, 1} : MeasuredChannels{2, 2};
  const size_t digits = config.find_last_of("0123456789");
  if (digits == std::string::npos)
    return {};
  const size_t start = config.find_last_not_of("0123456789.", digits) + 1;
  unsigned count = 0;
  std::from_chars(config.data() + start, config.data() + digits + 1, count);
  return {1, count};
}

// "channel 2", "channels 1 and 2", "channels 3 to 6".
std::string ChannelNumbers(unsigned first, unsigned last)
{
  const std::string from = std::to_string(first), to = std::to_string(last);
  return first == last ? "channel " + from : "channels " + from + (last == first + 1 ? " and " : " to ") + to;
}

// The "Channel Routing" whose channels lie in the order a WAV file's channel mask puts them,
// where one does. Speaker bits: FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, FLC 0x40, FRC
// 0x80, BC 0x100, SL 0x200, SR 0x400; a file holds its channels in the order of their bits.
std::string RoutingOfMask(uint32_t mask)
{
  static constexpr struct
  {
    uint32_t mask;
    const char* routing;
  } kRoutings[] = {
    {0x00B, "2.1 Stereo"},                        // L R LFE
    {0x103, "3.0 Music"},                         // L R S
    {0x10B, "3.1 Music"},                         // L R LFE S
    {0x033, "4.0 Music"},  {0x603, "4.0 Music"},  // L R Ls Rs, the surrounds behind or beside
    {0x03B, "4.1 Music"},  {0x60B, "4.1 Music"},  // L R LFE Ls Rs
    {0x03F, "5.1 ITU"},    {0x60F, "5.1 ITU"},    // L R C LFE Ls Rs
    {0x0FF, "7.1 SDDS2"},                         // L R C LFE Ls Rs Lc Rc
  };
  for (const auto& known : kRoutings)
    if (known.mask == mask)
      return known.routing;
  return "";
}

// Whether "WFilter Mode" weights the LFE and the surrounds apart from the front channels, as
// Leq(K) to Leq(C) and Leq(M) do; unweighted, Leq(A)+3 and a custom filter weight every channel
// alike, whatever "Channel Routing" names.
bool WeightsChannelsApart(const HostedUnit& hosted)
{
  const std::optional<ParameterDescription> mode = hosted.Find("WFilter Mode");
  if (!mode)
    return false;
  const std::string text = hosted.DisplayText(mode->id, hosted.Value(mode->id));
  return text == "Leq(K)" || text == "Leq(A)" || text == "Leq(B)" || text == "Leq(C)" || text == "Leq(M)";
}

// A file whose channels "Channel Config" does not all measure gets one line that says which it
// measures, naming those it lacks, which are measured as silence (so that "Right" on a mono file
// reads silence throughout), and the setting that measures them all. A setting that only reaches
// past the file's channels ("Stereo" on a mono file) measures all of the file, the rest as
// silence, and nothing is said. Of more than two channels, the line names the "Channel Routing"
// that the file's channel mask gives, or says what that setting decides. A file whose channels are
// all measured gets a line of its own where its mask gives a routing other than the one set and
// the weighting treats the LFE and the surrounds apart, so that the routing changes what is
// measured.
void WarnOfChannelSettings(const HostedUnit& hosted, const std::string& name, unsigned channels, uint32_t mask)
{
  const std::optional<ParameterDescription> config = hosted.Find("Channel Config");
  if (!config)
    return;
  // Of more than two channels, the routing names the LFE and the surrounds, which the weighting
  // treats apart.
  std::string current, known;
  if (const std::optional<ParameterDescription> routing = hosted.Find("Channel Routing"); routing && channels > 2)
  {
    current = hosted.DisplayText(routing->id, hosted.Value(routing->id));
    known = RoutingOfMask(mask);
  }
  const std::string chosen = hosted.DisplayText(config->id, hosted.Value(config->id));
  const MeasuredChannels measured = ChannelsOf(chosen);
  if (measured.first == 1 && channels <= measured.last)
  {
    if (!known.empty() && known != current && WeightsChannelsApart(hosted))
      Tell("warning: " + name + ": \"Channel Routing\" is " + current + ", where its channel mask gives " + known +
           ", which \"WFilter Mode\" weights each channel after, as front, surround or LFE; --set \"Channel Routing=" +
           known + "\"");
    return;
  }
  const bool lacking = measured.last > channels;
  std::string line = name + " has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                     " but \"Channel Config\" (" + chosen + ") measures ";
  if (lacking)
  {
    const unsigned missing = std::max(measured.first, channels + 1);
    line += (missing == measured.first ? "" : std::to_string(measured.Count()) + ": ") +
            ChannelNumbers(missing, measured.last) + ", which it does not have, as silence";
  }
  else
  {
    line += std::to_string(measured.Count()) +
            (measured.first > 1 ? " (" + ChannelNumbers(measured.first, measured.last) + ")" : "");
  }
  // The routing the file's mask gives is set beside "Channel Config", whatever the weighting, as
  // the two set the file's channels up together; else the line says what "Channel Routing" decides.
  std::string routingSet, routingNote;
  if (!current.empty() && known.empty())
    routingNote = "; \"Channel Routing\" (" + current +
                  ") names the LFE and the surrounds, which \"WFilter Mode\" weights";
  else if (known != current)
    routingSet = " --set \"Channel Routing=" + known + "\"";
  std::string remedy = "set \"Channel Config\" to measure " + std::string(channels == 1 ? "it" : "them all");
  for (auto value = int(config->min); value <= int(config->max); ++value)
    if (const std::string text = hosted.DisplayText(config->id, float(value));
        ChannelsOf(text).first == 1 && ChannelsOf(text).last == channels)
    {
      remedy = "--set \"Channel Config=" + text + "\"" + routingSet + " measures " +
               (channels == 1 ? "it" : "them all");
      break;
    }
  remedy += routingNote;
  Tell("warning: " + line + "; " + remedy);
}

// Of an input longer than an hour, a note says what the hour of integrated loudness and loudness
// range holds: the newest hour of the audio at or above their -70 LUFS gate, so that a quiet
// stretch does not count towards it; ungated, integrated loudness holds the last hour, quiet
// stretches and all.
void NoteTheLoudnessHour(const HostedUnit& hosted, const std::string& name)
{
  const std::optional<ParameterDescription> gating = hosted.Find("Gating mode");
  const bool gated = !gating || hosted.DisplayText(gating->id, hosted.Value(gating->id)) != "Off";
  Tell("note: " + name + " is longer than an hour; " +
       (gated ? "integrated loudness and loudness range each cover the newest hour of the audio at or above -70 "
                "LUFS, so quiet stretches do not count towards the hour"
              : "integrated loudness covers the last hour, and loudness range the newest hour of the audio at or "
                "above -70 LUFS, so quiet stretches do not count towards its hour"));
}

// "Match IL", "Match SL" and "Match ML" set "PreGain" so that the level they name, as measured,
// meets the target. A setting is made before any audio is played, when there is no measurement to
// match: switched on by --set, one does nothing, which a line says.
void WarnOfMatchWithoutMeasurement(const HostedUnit& hosted, const std::string& assignment)
{
  const std::string name = assignment.substr(0, assignment.find('='));
  if (name != "Match IL" && name != "Match SL" && name != "Match ML")
    return;
  const std::optional<ParameterDescription> match = hosted.Find(name);
  if (match && hosted.Value(match->id) >= 0.5f)
    Tell("warning: \"" + name +
         "\" has no measurement to match before the file is played, and leaves \"PreGain\" as it is");
}

// Stages every file the run writes, before anything is read: a path that cannot be written fails
// the run at once rather than after the render, and leaves standard input unread.
std::string StageOutputs(const MeasureOptions& options, StagedFiles& files)
{
  for (const std::string* file : {&options.out, &options.stateOut})
    if (!file->empty())
      if (std::string problem = files.Stage(*file); !problem.empty())
        return problem;
  return StageExports(options.exports, files);
}

}  // namespace

std::string ParseRawFormat(const std::string& text, RawFormat& format)
{
  std::vector<std::string> fields;
  for (size_t start = 0;;)
  {
    const size_t colon = text.find(':', start);
    fields.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos)
      break;
    start = colon + 1;
  }
  if (fields.size() < 3)
    return "--raw needs CHANNELS:BITS:RATE, optionally :float, :unsigned, :be";
  auto number = [](const std::string& field, uint32_t low, uint32_t high, uint32_t& out) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), out);
    return error == std::errc() && end == field.data() + field.size() && out >= low && out <= high;
  };
  uint32_t channels = 0, bits = 0, rate = 0;
  if (!number(fields[0], 1, 64, channels))
    return "--raw needs a channel count from 1 to 64, not " + Quoted(fields[0]);
  if (!number(fields[1], 8, 32, bits) || bits % 8 != 0)
    return "--raw needs a sample width of 8, 16, 24 or 32 bits, not " + Quoted(fields[1]);
  if (!number(fields[2], 1, 1000000, rate))
    return "--raw needs a sample rate from 1 to 1000000 Hz, not " + Quoted(fields[2]);
  format = RawFormat{uint16_t(channels), uint16_t(bits), rate, false, false};
  for (size_t i = 3; i < fields.size(); ++i)
  {
    const std::string& option = fields[i];
    // Given twice, an option reads as a typo for another.
    if (std::find(fields.begin() + 3, fields.begin() + i, option) != fields.begin() + i)
      return "--raw takes :" + option + " only once";
    if (option == "float" && bits != 32)
      return "--raw takes :float with 32-bit samples only, not " + std::to_string(bits) + "-bit ones";
    if (option == "unsigned" && bits != 8)
      return "--raw takes :unsigned with 8-bit samples only, not " + std::to_string(bits) + "-bit ones";
    if (option == "float" || option == "unsigned")
      format.altEncoding = true;
    else if (option == "be")
      format.bigEndian = true;
    else
      return "--raw takes :float, :unsigned or :be after CHANNELS:BITS:RATE, not " + Quoted(":" + option);
  }
  return "";
}

std::string Measure(AudioUnit unit, const MeasureOptions& options, const MeasureStages& stages)
{
  const bool stream = options.file == "-";
  const std::string name = stream ? "standard input" : options.file;
  // Ctrl-C or a request to end: standard input, which may keep a run waiting for audio that comes
  // slowly or never, ends there and the run reports what arrived; a run on a file given by name
  // fails, and so leaves no file behind. A command that holds the signals itself (the live
  // window) answers them its own way. They are held before anything is staged: one that ended
  // au-host would leave the staged files behind.
  const EndSignals signals;
  const auto interrupted = [&] { return !stream && signals.Holds() && EndSignals::Asked(); };
  // Every file is written beside its target and moved into place only after the last step that
  // can fail: a run that fails leaves each path as it was, the input among them.
  StagedFiles own;
  StagedFiles& files = stages.files ? *stages.files : own;
  if (stages.stage)
    if (std::string problem = stages.stage(); !problem.empty())
      return problem;
  if (std::string problem = StageOutputs(options, files); !problem.empty())
    return problem;
  FileStream input(options);
  // A FIFO given by name may keep the run waiting for its writer, or for its header, as long as
  // standard input may: a signal there is the run interrupted, as it is in the render.
  if (input.Open() != 0)
    return interrupted() ? kInterrupted : "cannot read " + name + ": " + input.ErrorText();
  // The format is the plug-in's to take before any audio is read by it.
  HostedUnit hosted(unit);
  if (std::string problem = hosted.SetStreamFormats(input.SampleRate(), input.Channels()); !problem.empty())
    return problem;
  const uint64_t first = options.firstFrame;
  if (input.Fetch(first, 1) == 0)
    return "cannot read " + name + ": " +
           (input.Error() != 0 ? input.ErrorText()
            : input.CutShort() ? "its audio data runs past the end of the file, which ends before its first frame"
                               : "it holds no audio");

  Playback playback{&input, first, input.FramesKnown() ? first + input.Frames() : UINT64_MAX};
  const HostCallbackInfo callbacks{&playback, nullptr, nullptr, TransportState, nullptr};
  const AURenderCallbackStruct callback{SupplyInput, &playback};
  const UInt32 block = options.block;
  const struct
  {
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    const void* data;
    UInt32 size;
    const char* what;
  } settings[] = {
    {kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, &block, sizeof block, "the block size"},
    {kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, &callbacks, sizeof callbacks, "the transport"},
    {kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, &callback, sizeof callback, "the audio input"},
  };
  for (const auto& setting : settings)
    if (const OSStatus status = AudioUnitSetProperty(unit, setting.id, setting.scope, 0, setting.data, setting.size);
        status != noErr)
      return std::string("the plug-in refused ") + setting.what + " (status " + std::to_string(status) + ")";
  if (const OSStatus status = AudioUnitInitialize(unit); status != noErr)
    return "the plug-in refused to initialise (status " + std::to_string(status) + ")";

  // The preset, then the saved state, then each setting in the order given.
  if (!options.preset.empty())
    if (std::string problem = hosted.LoadPreset(options.preset); !problem.empty())
      return problem;
  if (!options.stateIn.empty())
  {
    if (std::string problem = hosted.LoadStateFile(options.stateIn); !problem.empty())
      return problem;
    if (!stages.keepsHistory)
      ResetMeasurement(hosted);
  }
  for (const std::string& assignment : options.sets)
  {
    if (std::string problem = hosted.SetParameterText(assignment); !problem.empty())
      return problem;
    WarnOfMatchWithoutMeasurement(hosted, assignment);
  }
  WarnOfChannelSettings(hosted, name, input.Channels(), input.ChannelMask());
  // Exports are made by the editor's buttons after the last block: where its layout cannot change
  // before then, buttons it does not show fail the run before the render rather than after it.
  if (!stages.editorMayChange)
    if (std::string problem = ExportButtonsOutOfReach(hosted, options.exports); !problem.empty())
      return problem;

  // The processed audio goes to its file as it is rendered.
  AudioFileWriter output;
  const bool keep = !options.out.empty();
  const UInt32 channels = input.Channels();
  if (keep)
  {
    int staged = -1;  // the file staged before
    if (std::string problem = files.Stage(options.out, &staged); !problem.empty())
      return problem;
    if (const int code = output.Open(staged, input.Channels(), input.Bits(), input.SampleRate(), input.ChannelMask());
        code != 0)
      return WriteProblem(options.out, code);
  }
  if (stages.beforeFirstBlock)
    if (std::string problem = stages.beforeFirstBlock(); !problem.empty())
      return problem;
  const AutomaticExport automatic;
  Renderer renderer(unit, playback, channels, block, input.SampleRate());
  const auto keepBlock = [&](UInt32 frames) -> std::string {
    if (keep)
      if (const int code = output.Write(renderer.Output().data(), frames); code != 0)
        return WriteProblem(options.out, code);
    return "";
  };
  ProgressBar progress(input.FramesKnown() ? input.Frames() : 0, input.SampleRate());
  while (playback.position < playback.end)
  {
    const UInt32 frames = input.Fetch(playback.position,
                                      UInt32(std::min<uint64_t>(block, playback.end - playback.position)));
    if (frames == 0)
    {
      if (input.Error() != 0)
        return "cannot read " + name + ": " + input.ErrorText();
      playback.end = playback.position;  // the end of a file whose length was not known
      break;
    }
    if (const OSStatus status = renderer.Render(frames); status != noErr)
    {
      if (input.Error() != 0)
        return "cannot read " + name + ": " + input.ErrorText();
      return "the plug-in failed to render at frame " + std::to_string(playback.Played()) + " (status " +
             std::to_string(status) + ")";
    }
    if (std::string problem = keepBlock(frames); !problem.empty())
      return problem;
    progress.Update(playback.Played());
    if (stages.afterBlock && !stages.afterBlock(double(playback.Played()) / input.SampleRate()))
      playback.end = playback.position;
    if (stream && EndSignals::Asked())
      input.Stop();  // the render runs on to the end of what arrived
    if (interrupted())
      return kInterrupted;
  }
  progress.Clear();
  // Input ended on request is not a file cut short, nor all of the sound chunk.
  const bool endedOnRequest = stream && EndSignals::Asked();
  if (input.CutShort() && !endedOnRequest)
    Tell("warning: " + name + ": its audio data runs past the end of the file; measuring the " +
         std::to_string(input.FramesRead()) + (input.FramesRead() == 1 ? " frame" : " frames") + " it holds");
  else if (input.HeaderCount() > 0 && !endedOnRequest)
    Tell("warning: " + name + ": its header counts " + std::to_string(input.HeaderCount()) +
         " frames, where its sound chunk holds " + std::to_string(input.FramesRead()) +
         (input.FramesRead() == 1 ? ", which is measured" : ", which are measured"));
  if (playback.nonFinite > 0)
    Tell("warning: " + name + ": " + std::to_string(playback.nonFinite) +
         (playback.nonFinite == 1 ? " sample is not a finite number" : " samples are not finite numbers") +
         "; measured as silence");
  if (hosted.Find("OUT:IL") && playback.Played() > kLoudnessHorizonSeconds * input.SampleRate())
    NoteTheLoudnessHour(hosted, name);
  // A plug-in that delays its audio (a limiter that looks ahead) puts out the last frames of what
  // was played only after them: as a host rendering a file does, the transport plays on for the
  // latency the plug-in reports, the input silent, so that those frames are measured and written,
  // and the output leaves out as many frames at its start, which came before the file's first, so
  // that it lines up with the input. The plug-in tells a change of its latency at its next idle
  // tick: it is asked once the file has played.
  playback.latency = LatencyFrames(unit, input.SampleRate());
  output.LeaveOut(playback.latency);
  while (playback.Playing())
  {
    const auto frames = UInt32(std::min<uint64_t>(block, playback.end + playback.latency - playback.position));
    if (const OSStatus status = renderer.Render(frames); status != noErr)
      return "the plug-in failed to render after the last frame (status " + std::to_string(status) + ")";
    if (std::string problem = keepBlock(frames); !problem.empty())
      return problem;
  }
  if (std::string problem = WriteFinalOutputs(hosted, renderer, block, input.SampleRate()); !problem.empty())
    return problem;
  // The transport has stopped, and the take's automatic export been made.
  if (std::string problem = automatic.Check(hosted); !problem.empty())
    return problem;

  if (stages.afterLastBlock)
    if (std::string problem = stages.afterLastBlock(); !problem.empty())
      return problem;
  // What the editor changed since (a reset, a setting that starts the measurement again) reaches
  // the report and the saved state only through outputs written once more.
  if (stages.editorMayChange)
    if (std::string problem = WriteFinalOutputs(hosted, renderer, block, input.SampleRate()); !problem.empty())
      return problem;
  if (options.exports.Any())
  {
    EditorHost own(unit);
    EditorHost* editor = stages.editor && stages.editor->View() ? stages.editor : &own;
    if (editor == &own)
      if (std::string problem = own.Open(); !problem.empty())
        return "--csv and --log are made with the editor's export buttons: " + problem;
    if (std::string problem = Export(*editor, options.exports, files); !problem.empty())
      return problem;
  }
  if (keep)
  {
    if (const int code = output.Finish(); code != 0)
      return WriteProblem(options.out, code);
    if (output.Clipped() > 0)
      Tell("warning: " + options.out + ": " + std::to_string(output.Clipped()) +
           (output.Clipped() == 1 ? " sample of the output passed the largest float and was"
                                  : " samples of the output passed the largest float and were") +
           " clipped there, before the file was scaled down");
  }
  if (!options.stateOut.empty())
    if (std::string problem = hosted.SaveStateFile(options.stateOut, files); !problem.empty())
      return problem;
  if (interrupted())
    return kInterrupted;
  Report(hosted, options.json);
  if (std::string problem = FlushStandardOutput(); !problem.empty())
    return problem;
  if (std::string problem = files.Place(); !problem.empty())
    return problem;
  AudioUnitUninitialize(unit);
  return "";
}

std::string FlushStandardOutput()
{
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  return written ? "" : "cannot write to standard output";
}

}  // namespace host
