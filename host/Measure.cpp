#include "host/Measure.h"

#include "host/AutomaticExport.h"
#include "host/EndSignals.h"
#include "host/MeasureInput.h"
#include "host/SettingWarnings.h"
#include "host/SystemReason.h"
#include "host/Tell.h"
#include "platform/CoreFoundation/CFRunLoop.h"
#include "reports/AudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace host {

namespace {

constexpr const char* kInterrupted = "interrupted";

// The plug-in's integrated loudness and loudness range hold an hour of the audio they measure.
constexpr double kLoudnessHorizonSeconds = 3600.0;

// Why the audio writer failed, which it says by its code and, where the system refused it, errno:
// "cannot write TARGET: " and the cause. Called at once, before anything else can change errno.
std::string WriteProblem(const std::string& target, AudioFileResult code)
{
  using enum AudioFileResult;
  const int error = errno;
  std::string cause;
  switch (code)
  {
    case kCannotOpen: cause = SystemReason(FileStep::kCreate, error); break;
    case kWriteFailed: cause = SystemReason(FileStep::kWrite, error); break;
    case kTooLarge: cause = "it would pass the 4 GiB of audio that a WAV file's sizes can count"; break;
    case kNoTemporary: cause = "not enough memory to encode it"; break;
    default: cause = "its format cannot be written";
  }
  return "cannot write " + target + ": " + cause;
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

// One run of measure, step by step; its members live as long as the run, in the order they are
// made, so that they are undone in the reverse order.
class MeasureRun
{
public:
  MeasureRun(AudioUnit unit, const MeasureOptions& options, const MeasureStages& stages)
  : mUnit(unit),
    mOptions(options),
    mStages(stages),
    mStream(options.file == "-"),
    mName(mStream ? "standard input" : options.file),
    mFiles(stages.files ? *stages.files : mOwnFiles),
    mInput(options),
    mHosted(unit),
    mPlayback{&mInput, options.firstFrame, UINT64_MAX},
    mCallbacks{&mPlayback, nullptr, nullptr, TransportState, nullptr},
    mCallback{SupplyInput, &mPlayback},
    mKeep(!options.out.empty())
  {
  }

  std::string Run()
  {
    for (std::string (MeasureRun::*step)() :
         {&MeasureRun::StageFiles, &MeasureRun::OpenInput, &MeasureRun::SetUpUnit, &MeasureRun::ApplySettings,
          &MeasureRun::OpenOutput, &MeasureRun::RenderFile, &MeasureRun::PlayOutLatency, &MeasureRun::EndTake,
          &MeasureRun::WriteFilesAndReport})
      if (std::string problem = (this->*step)(); !problem.empty())
        return problem;
    AudioUnitUninitialize(mUnit);
    return "";
  }

private:
  // Ctrl-C or a request to end: standard input, which may keep a run waiting for audio that comes
  // slowly or never, ends there and the run reports what arrived; a run on a file given by name
  // fails, and so leaves no file behind. A command that holds the signals itself (the live
  // window) answers them its own way.
  bool Interrupted() const { return !mStream && mSignals.Holds() && EndSignals::Asked(); }

  std::string StageFiles()
  {
    if (mStages.stage)
      if (std::string problem = mStages.stage(); !problem.empty())
        return problem;
    return StageOutputs(mOptions, mFiles);
  }

  std::string OpenInput()
  {
    // A FIFO given by name may keep the run waiting for its writer, or for its header, as long as
    // standard input may: a signal there is the run interrupted, as it is in the render.
    if (!mInput.Open())
      return Interrupted() ? kInterrupted : "cannot read " + mName + ": " + mInput.ErrorText();
    // The format is the plug-in's to take before any audio is read by it.
    if (std::string problem = mHosted.SetStreamFormats(mInput.SampleRate(), mInput.Channels()); !problem.empty())
      return problem;
    if (mInput.Fetch(mPlayback.first, 1) == 0)
    {
      // A signal that ended the wait for the first frame says nothing of the input.
      if (Interrupted())
        return kInterrupted;
      return "cannot read " + mName + ": " +
             (mInput.Failed()       ? mInput.ErrorText()
              : EndSignals::Asked() ? "it was interrupted before its first frame had arrived"
              : mInput.CutShort()   ? "its audio data runs past the end of the file, which ends before its first frame"
                                    : "it holds no audio");
    }
    return "";
  }

  std::string SetUpUnit()
  {
    if (mInput.FramesKnown())
      mPlayback.end = mPlayback.first + mInput.Frames();
    const struct
    {
      AudioUnitPropertyID id;
      AudioUnitScope scope;
      const void* data;
      UInt32 size;
      const char* what;
    } settings[] = {
      {kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, &mOptions.block, sizeof mOptions.block,
       "the block size"},
      {kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, &mCallbacks, sizeof mCallbacks, "the transport"},
      {kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, &mCallback, sizeof mCallback, "the audio input"},
    };
    for (const auto& setting : settings)
      if (const OSStatus status = AudioUnitSetProperty(mUnit, setting.id, setting.scope, 0, setting.data, setting.size);
          status != noErr)
        return std::string("the plug-in refused ") + setting.what + " (status " + std::to_string(status) + ")";
    if (const OSStatus status = AudioUnitInitialize(mUnit); status != noErr)
      return "the plug-in refused to initialise (status " + std::to_string(status) + ")";
    return "";
  }

  // The preset, then the saved state, then each setting in the order given.
  std::string ApplySettings()
  {
    if (!mOptions.preset.empty())
      if (std::string problem = mHosted.LoadPreset(mOptions.preset); !problem.empty())
        return problem;
    if (!mOptions.stateIn.empty())
    {
      if (std::string problem = mHosted.LoadStateFile(mOptions.stateIn); !problem.empty())
        return problem;
      if (!mStages.keepsHistory)
        ResetMeasurement(mHosted);
    }
    for (const std::string& assignment : mOptions.sets)
    {
      if (std::string problem = mHosted.SetParameterText(assignment); !problem.empty())
        return problem;
      WarnOfMatchWithoutMeasurement(mHosted, assignment);
    }
    WarnOfChannelSettings(mHosted, mName, mInput.Channels(), mInput.ChannelMask());
    // In the editor a click can switch "Play" on before the file plays, or change the layout before
    // the exports.
    if (mStages.editorMayChange)
      return "";
    WarnOfPlayOff(mHosted);
    // Exports are made by the editor's buttons after the last block: where its layout cannot change
    // before then, buttons it does not show fail the run before the render rather than after it.
    return ExportButtonsOutOfReach(mUnit, mOptions.exports);
  }

  // The processed audio goes to its file as it is rendered.
  std::string OpenOutput()
  {
    if (!mKeep)
      return "";
    int staged = -1;  // the file staged before
    if (std::string problem = mFiles.Stage(mOptions.out, &staged); !problem.empty())
      return problem;
    if (const AudioFileResult code = mOutput.Open(staged, mInput.Channels(), mInput.Bits(), mInput.SampleRate(),
                                                  mInput.ChannelMask());
        code != AudioFileResult::kOk)
      return WriteProblem(mOptions.out, code);
    return "";
  }

  std::string KeepBlock(UInt32 frames)
  {
    if (mKeep)
      if (const AudioFileResult code = mOutput.Write(mRenderer->Output().data(), frames); code != AudioFileResult::kOk)
        return WriteProblem(mOptions.out, code);
    return "";
  }

  std::string RenderFile()
  {
    if (mStages.beforeFirstBlock)
      if (std::string problem = mStages.beforeFirstBlock(); !problem.empty())
        return problem;
    mAutomatic.emplace();
    mRenderer.emplace(mUnit, mPlayback, mInput.Channels(), mOptions.block, mInput.SampleRate());
    ProgressBar progress(mInput.FramesKnown() ? mInput.Frames() : 0, mInput.SampleRate());
    while (mPlayback.position < mPlayback.end)
    {
      const UInt32 frames = mInput.Fetch(
        mPlayback.position, UInt32(std::min<uint64_t>(mOptions.block, mPlayback.end - mPlayback.position)));
      if (frames == 0)
      {
        if (mInput.Failed())
          return "cannot read " + mName + ": " + mInput.ErrorText();
        mPlayback.end = mPlayback.position;  // the end of a file whose length was not known
        break;
      }
      if (const OSStatus status = mRenderer->Render(frames); status != noErr)
      {
        if (mInput.Failed())
          return "cannot read " + mName + ": " + mInput.ErrorText();
        return "the plug-in failed to render at frame " + std::to_string(mPlayback.Played()) + " (status " +
               std::to_string(status) + ")";
      }
      if (std::string problem = KeepBlock(frames); !problem.empty())
        return problem;
      progress.Update(mPlayback.Played());
      if (mStages.afterBlock && !mStages.afterBlock(double(mPlayback.Played()) / mInput.SampleRate()))
        mPlayback.end = mPlayback.position;
      if (mStream && EndSignals::Asked())
        mInput.Stop();  // the render runs on to the end of what arrived
      if (Interrupted())
        return kInterrupted;
    }
    progress.Clear();
    TellOfThePlayedInput();
    return "";
  }

  void TellOfThePlayedInput() const
  {
    // Input ended on request is not a file cut short, nor all of the sound chunk.
    const bool endedOnRequest = mStream && EndSignals::Asked();
    if (mInput.CutShort() && !endedOnRequest)
      Tell("warning: " + mName + ": its audio data runs past the end of the file; measuring the " +
           std::to_string(mInput.FramesRead()) + (mInput.FramesRead() == 1 ? " frame" : " frames") + " it holds");
    else if (mInput.HeaderCount() > 0 && !endedOnRequest)
      Tell("warning: " + mName + ": its header counts " + std::to_string(mInput.HeaderCount()) +
           " frames, where its sound chunk holds " + std::to_string(mInput.FramesRead()) +
           (mInput.FramesRead() == 1 ? ", which is measured" : ", which are measured"));
    if (mPlayback.nonFinite > 0)
      Tell("warning: " + mName + ": " + std::to_string(mPlayback.nonFinite) +
           (mPlayback.nonFinite == 1 ? " sample is not a finite number" : " samples are not finite numbers") +
           "; measured as silence");
    if (mHosted.Find("OUT:IL") && mPlayback.Played() > kLoudnessHorizonSeconds * mInput.SampleRate())
      NoteTheLoudnessHour(mHosted, mName);
  }

  // A plug-in that delays its audio (a limiter that looks ahead) puts out the last frames of what
  // was played only after them: as a host rendering a file does, the transport plays on for the
  // latency the plug-in reports, the input silent, so that those frames are measured and written,
  // and the output leaves out as many frames at its start, which came before the file's first, so
  // that it lines up with the input. The plug-in tells a change of its latency at its next idle
  // tick: it is asked once the file has played.
  std::string PlayOutLatency()
  {
    mPlayback.latency = LatencyFrames(mUnit, mInput.SampleRate());
    mOutput.LeaveOut(mPlayback.latency);
    while (mPlayback.Playing())
    {
      const auto frames = UInt32(
        std::min<uint64_t>(mOptions.block, mPlayback.end + mPlayback.latency - mPlayback.position));
      if (const OSStatus status = mRenderer->Render(frames); status != noErr)
        return "the plug-in failed to render after the last frame (status " + std::to_string(status) + ")";
      if (std::string problem = KeepBlock(frames); !problem.empty())
        return problem;
    }
    return "";
  }

  std::string EndTake()
  {
    if (std::string problem = WriteFinalOutputs(mHosted, *mRenderer, mOptions.block, mInput.SampleRate());
        !problem.empty())
      return problem;
    // The transport has stopped, and the take's automatic export been made.
    if (std::string problem = mAutomatic->Check(mHosted); !problem.empty())
      return problem;
    if (mStages.afterLastBlock)
      if (std::string problem = mStages.afterLastBlock(); !problem.empty())
        return problem;
    // What the editor changed since (a reset, a setting that starts the measurement again) reaches
    // the report and the saved state only through outputs written once more.
    if (mStages.editorMayChange)
      return WriteFinalOutputs(mHosted, *mRenderer, mOptions.block, mInput.SampleRate());
    return "";
  }

  std::string WriteFilesAndReport()
  {
    if (mOptions.exports.Any())
    {
      EditorHost opened(mUnit);
      EditorHost* editor = mStages.editor && mStages.editor->View() ? mStages.editor : &opened;
      if (editor == &opened)
      {
        if (std::string problem = OpenEditorForExports(opened); !problem.empty())
          return problem;
      }
      else
      {
        // What the person or the last click left open (a menu, which hides the buttons' tooltips, a
        // value being typed) is dropped first, as a person drops it before the next click.
        editor->DropWhatIsOpen();
      }
      if (std::string problem = Export(*editor, mOptions.exports, mFiles); !problem.empty())
        return problem;
    }
    if (mKeep)
    {
      if (const AudioFileResult code = mOutput.Finish(); code != AudioFileResult::kOk)
        return WriteProblem(mOptions.out, code);
      if (mOutput.Clipped() > 0)
        Tell("warning: " + mOptions.out + ": " + std::to_string(mOutput.Clipped()) +
             (mOutput.Clipped() == 1 ? " sample of the output passed the largest float and was"
                                     : " samples of the output passed the largest float and were") +
             " clipped there, before the file was scaled down");
    }
    if (!mOptions.stateOut.empty())
      if (std::string problem = mHosted.SaveStateFile(mOptions.stateOut, mFiles); !problem.empty())
        return problem;
    if (Interrupted())
      return kInterrupted;
    Report(mHosted, mOptions.json);
    if (std::string problem = FlushStandardOutput(); !problem.empty())
      return problem;
    return mFiles.Place();
  }

  AudioUnit mUnit;
  const MeasureOptions& mOptions;
  const MeasureStages& mStages;
  const bool mStream;
  const std::string mName;
  // Held before anything is staged: a signal that ended au-host would leave the staged files
  // behind.
  const EndSignals mSignals;
  // Every file is written beside its target and moved into place only after the last step that
  // can fail: a run that fails leaves each path as it was, the input among them.
  StagedFiles mOwnFiles;
  StagedFiles& mFiles;
  FileStream mInput;
  HostedUnit mHosted;
  Playback mPlayback;
  const HostCallbackInfo mCallbacks;
  const AURenderCallbackStruct mCallback;
  AudioFileWriter mOutput;
  const bool mKeep;
  std::optional<AutomaticExport> mAutomatic;  // made once the settings are, before the first block
  std::optional<Renderer> mRenderer;
};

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
  return MeasureRun(unit, options, stages).Run();
}

std::string FlushStandardOutput()
{
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  return written ? "" : "cannot write to standard output";
}

}  // namespace host
