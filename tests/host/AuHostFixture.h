#pragma once
// au-host run as a person runs it, on the test plug-in: its output and exit status, and a folder
// of its own for each test with a short stereo file in it.

#include "host/Measure.h"
#include "host/PluginBundle.h"
#include "reports/AudioFile.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace au_host_test {

// What list-presets says of the test plug-in, which has no editor, whose preset menu would offer
// presets of its own.
constexpr const char* kNoEditor =
  "au-host: note: the editor's factory presets are not listed: the plug-in offers no editor\n";

struct Outcome
{
  std::string out;
  int status;
};

// Runs au-host with the arguments, after the shell text that feeds its input (if any); stderr is
// folded into the output, unless stdout is sent to a file of its own, when the output is stderr
// alone.
inline Outcome AuHost(const std::string& arguments, const std::string& standardOutput = "",
                      const std::string& input = "")
{
  const std::string redirection = standardOutput.empty() ? " 2>&1" : " 2>&1 >" + standardOutput;
  const vtest::ShellRun run = vtest::Shell(input + AU_HOST + " " + arguments + redirection);
  return {run.out, run.status};
}

// A folder per test and per process, since builds of several checkouts run the same tests at once,
// with a stereo 16-bit WAV of 1000 frames in it.
class AuHostMeasure : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mFolder = std::filesystem::temp_directory_path() /
              ("au-host-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mFolder);
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    audioFileAllocate(&buffer, 1000, 2, 16, 48000, 0);
    for (uint32_t i = 0; i < 1000; ++i)
    {
      buffer.samples[i] = float(std::sin(i * 0.05) * 0.5);
      buffer.samples[1000 + i] = float(i % 100) / 200.0f;
    }
    ASSERT_EQ(audioFileWriteWav(&buffer, Path("in.wav").c_str()), AudioFileResult::kOk);
    audioFileFree(&buffer);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  std::string Path(const std::string& name) const { return (mFolder / name).string(); }
  std::string Measure(const std::string& arguments) const
  {
    return "--plugin " TEST_GAIN_BUNDLE " measure " + Path("in.wav") + " " + arguments;
  }
  // host::Measure run in this process on in.wav through the test plug-in, with the options given;
  // what it returns. The report it prints is dropped.
  std::string MeasureInProcess(host::MeasureOptions options, const host::MeasureStages& stages = {}) const
  {
    host::PluginBundle bundle;
    if (!bundle.Open(TEST_GAIN_BUNDLE, false))
      return bundle.Error();
    host::Instance instance(bundle.Component());
    if (instance.Status() != noErr)
      return "the plug-in could not be opened";
    options.file = Path("in.wav");
    ::testing::internal::CaptureStdout();
    std::string problem = host::Measure(instance.Unit(), options, stages);
    ::testing::internal::GetCapturedStdout();
    return problem;
  }

  std::filesystem::path mFolder;
};

// Reads a WAV file; empty when it cannot be read.
inline std::vector<float> Samples(const std::string& path)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  std::vector<float> samples;
  if (audioFileRead(&buffer, path.c_str(), 0, 0, false) == AudioFileResult::kOk)
    samples.assign(buffer.samples, buffer.samples + buffer.frames * buffer.channels);
  audioFileFree(&buffer);
  return samples;
}

inline std::string Text(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace au_host_test
