/*
 * Turns channel-layout text into IO configurations, owns per-channel scratch buffers and pointer
 * slots, and drives each audio block from host buffers through ProcessBlock and a latency delay
 * line. The constructor parses the layouts, makes one pointer slot per channel of the widest
 * configuration and reserves the delay line. Run and BindHostBuffers refuse blocks longer than
 * mBlockSize, which ResizeScratchBuffers sets. Before each block the host binds buffers: inputs
 * are converted into scratch, outputs remember the host pointer, and Run copies or adds the
 * results back as floats. Bypass copies input to output through the delay line; otherwise the line
 * is fed with input.
 */
#include "framework/IPlugProcessor.h"

#include "framework/SampleConversion.h"
#include "platform/shared/FourCC.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace iplug {

// ---- configurations

IChannelIOConfig::~IChannelIOConfig()
{
  // Empty(true) deletes the bus specs the configuration owns.
  mBuses[kInput].Empty(true);
  mBuses[kOutput].Empty(true);
}

void IChannelIOConfig::AddBus(BusDirection direction, int nChans)
{
  // If the list cannot take the spec, it is deleted here so it does not leak.
  auto* bus = new IBusSpec{direction, nChans};
  if (!mBuses[direction].Add(bus))
    delete bus;
}

// A bus index that does not exist counts as 0 channels.
int IChannelIOConfig::NChansOnBus(BusDirection direction, int busIdx) const
{
  const IBusSpec* bus = mBuses[direction].Get(busIdx);
  return bus ? bus->mNChans : 0;
}

int IChannelIOConfig::TotalNChannels(BusDirection direction) const
{
  int total = 0;
  for (int i = 0; i < NBuses(direction); ++i)
    total += NChansOnBus(direction, i);
  return total;
}

namespace {

// "%d" of a bus: the leading integer, 0 when there is none.
int BusChannels(const std::string& text)
{
  // "*" stands for a bus of any width and yields kWildcard.
  if (text == "*")
    return IBusSpec::kWildcard;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Clamping keeps a long wider than int from being truncated.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Adds the side's buses to the configuration and returns its channel total.
int ParseSide(const std::string& side, BusDirection direction, IChannelIOConfig& config)
{
  // "2.2" adds two buses of 2 channels each and returns 4; a part that parses to 0 adds no bus.
  int total = 0;
  size_t start = 0;
  while (true)
  {
    const size_t dot = side.find('.', start);
    // When no dot is left, dot - start runs past the end, so substr takes the rest of the side.
    const int nChans = BusChannels(side.substr(start, dot - start));
    if (nChans != 0)
      config.AddBus(direction, nChans);
    total += nChans;
    if (dot == std::string::npos)
      return total;
    start = dot + 1;
  }
}

}  // namespace

// "1-1 2.2-2" makes two configurations and sets maxNIn 4, maxNOut 2, maxNInBuses 2 and
// maxNOutBuses 1; a token without a dash, such as one left by a double space, is skipped and not
// counted.
int IPlugProcessor::ParseChannelLayouts(const char* text, WDL_PtrList<IChannelIOConfig>& configs, int& maxNIn,
                                        int& maxNOut, int& maxNInBuses, int& maxNOutBuses)
{
  maxNIn = maxNOut = maxNInBuses = maxNOutBuses = 0;
  const std::string all = text ? text : "";
  int count = 0;
  size_t start = 0;
  while (start < all.size())
  {
    // Without another blank the token runs to the end of the text.
    const size_t blank = std::min(all.find(' ', start), all.size());
    const std::string token = all.substr(start, blank - start);
    start = blank + 1;
    const size_t dash = token.find('-');
    if (dash == std::string::npos)
      continue;  // not a configuration

    auto* config = new IChannelIOConfig;
    const int nIn = ParseSide(token.substr(0, dash), kInput, *config);
    const int nOut = ParseSide(token.substr(dash + 1), kOutput, *config);
    maxNIn = std::max(maxNIn, nIn);
    maxNOut = std::max(maxNOut, nOut);
    maxNInBuses = std::max(maxNInBuses, config->NBuses(kInput));
    maxNOutBuses = std::max(maxNOutBuses, config->NBuses(kOutput));
    if (!configs.Add(config))
      delete config;
    // Counted even when the list could not take the configuration.
    ++count;
  }
  return count;
}

// ---- construction

IPlugProcessor::IPlugProcessor(const IPluginConfig& config)
: mPlugType(config.plugType), mDoesMidiIn(config.plugDoesMidiIn), mLatency(std::max(config.latency, 0))
{
  int maxNIn = 0, maxNOut = 0, maxNInBuses = 0, maxNOutBuses = 0;
  ParseChannelLayouts(config.channelIOStr, mIOConfigs, maxNIn, maxNOut, maxNInBuses, maxNOutBuses);
  // counts is indexed by BusDirection, so it relies on kInput and kOutput being 0 and 1.
  const int counts[2] = {maxNIn, maxNOut};
  for (BusDirection direction : {kInput, kOutput})
  {
    // Each channel buffer keeps a pointer to its own entry in this array, so rebinding a channel
    // changes what ChannelArray hands to ProcessBlock.
    double** slots = mChannelData[direction].Resize(counts[direction]);
    if (!slots)
      continue;
    // Entries stay null until ResizeScratchBuffers or a host binding points them at memory.
    std::fill_n(slots, counts[direction], nullptr);
    for (int i = 0; i < counts[direction]; ++i)
    {
      auto* channel = new IChannelBuffer;
      channel->mSlot = slots + i;
      if (!mChannels[direction].Add(channel))
        delete channel;
    }
  }
  ReserveLatency(config.latency);
}

IPlugProcessor::~IPlugProcessor()
{
  mChannels[kInput].Empty(true);
  mChannels[kOutput].Empty(true);
  mIOConfigs.Empty(true);
}

// ---- hooks

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  // The default passes each input to the output of the same index and zeroes outputs that have no
  // input.
  const int nIn = NChannels(kInput), nOut = NChannels(kOutput);
  for (int i = 0; i < nOut; ++i)
  {
    if (i < nIn)
      std::copy_n(inputs[i], nFrames, outputs[i]);
    else
      std::fill_n(outputs[i], nFrames, 0.0);
  }
}

bool IPlugProcessor::SendMidiList(std::span<const IMidiMsg> msgs)
{
  // Every message is sent even after one fails; the result is false if any failed.
  bool sent = true;
  for (const IMidiMsg& msg : msgs)
    sent = SendMidi(msg) && sent;
  return sent;
}

// Two input buses are named "Main" and "Aux"; with three or more the buses are numbered from 0, as
// "Input 0".
void IPlugProcessor::BusDisplayName(BusDirection direction, int busIdx, int nBuses, WDL_String& out) const
{
  if (direction == kInput)
  {
    if (nBuses == 1)
      out.Set("Input");
    else if (nBuses == 2)
      out.Set(busIdx == 0 ? "Main" : "Aux");
    else
      out.SetFormatted(32, "Input %i", busIdx);
  }
  else
  {
    if (nBuses == 1)
      out.Set("Output");
    else
      out.SetFormatted(32, "Output %i", busIdx);
  }
}

void IPlugProcessor::StoreLatency(int samples)
{
  mLatency.store(std::max(samples, 0), std::memory_order_relaxed);
}

// The line is nChans stretches of maxSamples doubles, channel i starting at i * maxSamples; 2
// channels and 64 samples make 128 doubles. If the allocation fails, capacity and channels become
// 0 and no delay runs.
void IPlugProcessor::ReserveLatency(int maxSamples)
{
  const int nChans = std::min(NChannels(kInput), NChannels(kOutput));
  const int64_t size = int64_t{std::max(maxSamples, 0)} * nChans;
  double* line = size <= INT32_MAX ? mLatencyDelay.Resize(static_cast<int>(size)) : nullptr;
  const bool held = line && mLatencyDelay.GetSize() == size;
  mLatencyDelayCapacity = held ? std::max(maxSamples, 0) : 0;
  mLatencyDelayChannels = held ? nChans : 0;
  mLatencyDelayLength = 0;
  mLatencyDelayPos = 0;
  if (held)
    std::fill_n(line, size, 0.0);
}

// ---- configurations

int IPlugProcessor::LargestBusCount(BusDirection direction, int* configIdx) const
{
  // Ties go to the later configuration because of >=; with no configurations it returns 0 and
  // index 0.
  int largest = 0, index = 0;
  for (int c = 0; c < NChannelConfigs(); ++c)
  {
    const int n = mIOConfigs.Get(c)->NBuses(direction);
    if (c == 0 || n >= largest)
    {
      largest = n;
      index = c;
    }
  }
  if (configIdx)
    *configIdx = index;
  return largest;
}

int IPlugProcessor::BusChannelCount(BusDirection direction, int busIdx) const
{
  // A wildcard bus in the first configuration gives -1; otherwise the result is the widest that
  // bus index gets in any configuration.
  if (NChannelConfigs() == 0 || busIdx < 0 || busIdx >= LargestBusCount(direction))
    return 0;
  const IChannelIOConfig* first = mIOConfigs.Get(0);
  for (int b = 0; b < first->NBuses(direction); ++b)
  {
    if (first->NChansOnBus(direction, b) == IBusSpec::kWildcard)
      return -1;
  }
  int largest = 0;
  for (int c = 0; c < NChannelConfigs(); ++c)
    largest = std::max(largest, mIOConfigs.Get(c)->NChansOnBus(direction, busIdx));
  return largest;
}

int IPlugProcessor::FindChannelConfig(std::span<const int> inBusChans, std::span<const int> outBusChans) const
{
  // A configuration matches only when its bus count and every bus width equal the request exactly;
  // the first match wins.
  const auto matches = [](const IChannelIOConfig& config, BusDirection direction, std::span<const int> chans) {
    if (config.NBuses(direction) != static_cast<int>(chans.size()))
      return false;
    for (size_t b = 0; b < chans.size(); ++b)
    {
      if (config.NChansOnBus(direction, static_cast<int>(b)) != chans[b])
        return false;
    }
    return true;
  };
  for (int c = 0; c < NChannelConfigs(); ++c)
  {
    const IChannelIOConfig& config = *mIOConfigs.Get(c);
    if (matches(config, kInput, inBusChans) && matches(config, kOutput, outBusChans))
      return c;
  }
  return -1;
}

bool IPlugProcessor::AcceptsChannelCounts(int nIn, int nOut) const
{
  for (int c = 0; c < NChannelConfigs(); ++c)
  {
    const IChannelIOConfig& config = *mIOConfigs.Get(c);
    // A negative count accepts any total on that side.
    const bool inOk = nIn < 0 || config.TotalNChannels(kInput) == nIn;
    const bool outOk = nOut < 0 || config.TotalNChannels(kOutput) == nOut;
    if (inOk && outOk)
      return true;
  }
  return false;
}

// ---- channels and buffers

int IPlugProcessor::ConnectedChannelCount(BusDirection direction) const
{
  int count = 0;
  for (int i = 0; i < NChannels(direction); ++i)
    count += Channels(direction).Get(i)->mConnected ? 1 : 0;
  return count;
}

void IPlugProcessor::MarkChannelsConnected(BusDirection direction, int first, int count, bool connected)
{
  // The end is computed in 64 bits so first + count cannot overflow; a negative first starts at 0.
  // A disconnected channel points at its scratch, so ProcessBlock still gets a buffer.
  const int end = static_cast<int>(std::min<int64_t>(int64_t{first} + count, NChannels(direction)));
  for (int i = std::max(first, 0); i < end; ++i)
  {
    IChannelBuffer* channel = Channels(direction).Get(i);
    channel->mConnected = connected;
    if (!connected)
      *channel->mSlot = channel->mScratch.Get();
  }
}

bool IPlugProcessor::BindHostBuffers(BusDirection direction, int first, int count, float** hostBuffers, int nFrames)
{
  if (nFrames < 0 || nFrames > mBlockSize)
    return false;
  const int end = static_cast<int>(std::min<int64_t>(int64_t{first} + count, NChannels(direction)));
  int next = 0;
  // Host buffers are taken in order, one per connected channel; disconnected channels use none.
  for (int i = std::max(first, 0); i < end; ++i)
  {
    IChannelBuffer* channel = Channels(direction).Get(i);
    if (!channel->mConnected)
      continue;
    double* scratch = channel->mScratch.Get();
    *channel->mSlot = scratch;
    float* host = hostBuffers[next++];
    if (direction == kInput)
      FloatsToDoubles(host, scratch, nFrames);
    else
      channel->mHostBuffer = host;
  }
  return true;
}

// Double buffers are used directly with no copy, so ProcessBlock reads and writes host memory.
void IPlugProcessor::BindHostDoubleBuffers(BusDirection direction, int first, int count, double** hostBuffers)
{
  const int end = static_cast<int>(std::min<int64_t>(int64_t{first} + count, NChannels(direction)));
  int next = 0;
  for (int i = std::max(first, 0); i < end; ++i)
  {
    IChannelBuffer* channel = Channels(direction).Get(i);
    if (channel->mConnected)
      *channel->mSlot = hostBuffers[next++];
  }
}

void IPlugProcessor::ResizeScratchBuffers(int blockSize)
{
  blockSize = std::max(blockSize, 0);
  if (blockSize == mBlockSize)
    return;
  // size starts at the request and drops to the smallest buffer actually obtained.
  int size = blockSize;
  for (BusDirection direction : {kInput, kOutput})
  {
    for (int i = 0; i < NChannels(direction); ++i)
    {
      IChannelBuffer* channel = Channels(direction).Get(i);
      channel->mScratch.Resize(blockSize);
      // A buffer that could not grow limits the block size, so no block ever runs past it.
      size = std::min(size, channel->mScratch.GetSize());
      *channel->mSlot = channel->mScratch.Get();
    }
  }
  mBlockSize = size;
  ZeroScratchBuffers();
}

void IPlugProcessor::ZeroScratchBuffers()
{
  for (BusDirection direction : {kInput, kOutput})
  {
    for (int i = 0; i < NChannels(direction); ++i)
    {
      WDL_TypedBuf<double>& scratch = Channels(direction).Get(i)->mScratch;
      if (scratch.GetSize() > 0)
        std::fill_n(scratch.Get(), std::min(mBlockSize, scratch.GetSize()), 0.0);
    }
  }
}

double** IPlugProcessor::ChannelArray(BusDirection direction) const
{
  // With no channels ProcessBlock gets null rather than an empty array.
  return NChannels(direction) > 0 ? mChannelData[direction].Get() : nullptr;
}

int IPlugProcessor::LatencyLineLength()
{
  // The line takes up a new latency at the start of a block, from silence.
  const int latency = GetLatency();
  // A latency above the reserved capacity runs no delay: with capacity 64 and latency 100 the
  // length is 0.
  const int length = latency <= mLatencyDelayCapacity ? latency : 0;
  if (length != mLatencyDelayLength)
  {
    ClearLatencyLine();
    mLatencyDelayLength = length;
  }
  return length;
}

void IPlugProcessor::ClearLatencyLine()
{
  std::fill_n(mLatencyDelay.Get(),
              static_cast<size_t>(mLatencyDelayCapacity) * static_cast<size_t>(mLatencyDelayChannels), 0.0);
  mLatencyDelayPos = 0;
}

void IPlugProcessor::RunLatencyLine(double* const* inputs, double** delayed, int nFrames)
{
  const int length = LatencyLineLength();
  if (length == 0)
    return;
  // Only the channels the line holds and that have an output are delayed; each sample leaves the
  // line length frames after it entered.
  for (int i = 0; i < std::min(mLatencyDelayChannels, NChannels(kOutput)); ++i)
  {
    double* line = mLatencyDelay.Get() + static_cast<size_t>(i) * static_cast<size_t>(mLatencyDelayCapacity);
    int pos = mLatencyDelayPos;
    for (int s = 0; s < nFrames; ++s)
    {
      const double sample = inputs[i][s];  // read first: the two may be one buffer
      if (delayed)
        delayed[i][s] = line[pos];
      line[pos] = sample;
      pos = pos + 1 == length ? 0 : pos + 1;
    }
  }
  // All channels advance by the same count, so one shared position serves them; from 2 with length
  // 3 and 5 frames it goes to 1.
  mLatencyDelayPos = static_cast<int>((int64_t{mLatencyDelayPos} + nFrames) % length);
}

// Puts the held samples, oldest first, at the end of dest and zeroes the rest; with length 4 and
// count 6, two zeros come before the four held samples.
void IPlugProcessor::HeldInput(int channel, double* dest, int count) const
{
  const int length = mLatencyDelayLength;
  const int held = channel >= 0 && channel < std::min(mLatencyDelayChannels, NChannels(kOutput))
                     ? std::min(count, length)
                     : 0;
  std::fill_n(dest, count - held, 0.0);
  if (held == 0)
    return;
  const double* line = mLatencyDelay.Get() + static_cast<size_t>(channel) * static_cast<size_t>(mLatencyDelayCapacity);
  // The line's position is where its next sample goes, over the oldest one it holds.
  int pos = (mLatencyDelayPos + length - held) % length;
  for (int s = count - held; s < count; ++s)
  {
    dest[s] = line[pos];
    pos = pos + 1 == length ? 0 : pos + 1;
  }
}

void IPlugProcessor::RestartAudio()
{
  ClearLatencyLine();
  mBypassRan = false;
  AudioRestarted();
}

// Uses the base pass-through rather than an override, then delays the outputs in place, so
// bypassed output lags by the same latency as processed output.
void IPlugProcessor::DelayedCopy(double** inputs, double** outputs, int nFrames)
{
  mBypassRan = true;
  IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
  RunLatencyLine(outputs, outputs, nFrames);
}

void IPlugProcessor::ProcessFeedingTheLine(double** inputs, double** outputs, int nFrames)
{
  // exchange clears the flag, so BypassEnded runs once, on the first processed block after bypass.
  if (std::exchange(mBypassRan, false))
    BypassEnded();
  // Feeding the line while processing keeps recent input in it for when bypass starts.
  RunLatencyLine(inputs, nullptr, nFrames);
  ProcessBlock(inputs, outputs, nFrames);
}

bool IPlugProcessor::Run(int nFrames, bool accumulate, bool bypass)
{
  if (nFrames < 0 || nFrames > mBlockSize)
    return false;
  double** inputs = ChannelArray(kInput);
  double** outputs = ChannelArray(kOutput);
  if (bypass)
    DelayedCopy(inputs, outputs, nFrames);
  else
    ProcessFeedingTheLine(inputs, outputs, nFrames);

  for (int i = 0; i < NChannels(kOutput); ++i)
  {
    const IChannelBuffer* channel = Channels(kOutput).Get(i);
    // Only outputs bound through BindHostBuffers carry a host pointer to copy into.
    if (!channel->mConnected || !channel->mHostBuffer)
      continue;
    const double* result = *channel->mSlot;
    float* host = channel->mHostBuffer;
    // With accumulate the results are added to what the host buffer already holds.
    if (!accumulate)
      DoublesToFloats(result, host, nFrames);
    else
      for (int s = 0; s < nFrames; ++s)
        host[s] += static_cast<float>(result[s]);
  }
  return true;
}

// No bypass handling and no float copy-back: the buffers are used as they were bound.
void IPlugProcessor::RunBlockProcessingDouble(int nFrames)
{
  ProcessFeedingTheLine(ChannelArray(kInput), ChannelArray(kOutput), nFrames);
}

int IPlugProcessor::DisconnectExtraInputs()
{
  // Channels 0 and 1 are untouched; the inputs past them are disconnected and the outputs past
  // them marked connected. With fewer than two channels the count is negative and nothing changes.
  MarkChannelsConnected(kInput, 2, NChannels(kInput) - 2, false);
  MarkChannelsConnected(kOutput, 2, NChannels(kOutput) - 2, true);
  return NChannels(kOutput);
}

void IPlugProcessor::SetChannelLabel(BusDirection direction, int idx, const char* format, bool zeroBased)
{
  // The format receives the index, or the index plus 1 when labels count from one.
  if (IChannelBuffer* channel = Channels(direction).Get(idx))
    channel->mLabel.SetFormatted(32, format, zeroBased ? idx : idx + 1);
}

const char* IPlugProcessor::GetChannelLabel(BusDirection direction, int idx) const
{
  const IChannelBuffer* channel = Channels(direction).Get(idx);
  return channel ? channel->mLabel.Get() : "";
}

double IPlugProcessor::SamplesPerBeat() const
{
  // At 48000 Hz and 120 BPM a beat lasts 48000 * 60 / 120 = 24000 samples; with no tempo the
  // result is 0.
  return mTransport.mTempo > 0.0 ? mSampleRate * 60.0 / mTransport.mTempo : 0.0;
}

uint32_t IPlugProcessor::ComponentTypeForPlug() const
{
  using fourcc::Code;
  // These are Audio Unit component types: type 1 gives "aumu", type 2 "aumi", type 0 with MIDI
  // input "aumf", and anything else "aufx".
  switch (mPlugType)
  {
    case 1: return Code("aumu");
    case 2: return Code("aumi");
    default: return Code(mPlugType == 0 && mDoesMidiIn ? "aumf" : "aufx");
  }
}

}  // namespace iplug
