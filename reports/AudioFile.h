#pragma once
// Audio files: a buffer of decoded audio (32-bit floats, one contiguous run per channel) filled
// from WAV, AIFF/AIFC or headerless PCM files, and written back as WAV or appended to one.
//
// One loading thread and reading threads share a buffer without a lock: the loader clears ready
// and waits until busy is clear before it replaces the samples; a reader sets busy through
// audioFileChannel and backs off when ready is clear.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a read or a write came to. The numbers are part of what users see: logs keep them and
// tools print them.
enum class AudioFileResult : int {
  kOk = 0,
  kCannotOpen = -1,  // an empty path, or the file cannot be opened, created or emptied
  // A chunk is missing or runs past the end of the file or of its chunk, or the header gives zero
  // channels, bits or sample rate.
  kBadChunk = -2,
  kNoFrame = -3,  // a headerless file holds no complete frame
  // The file would not fit the 32-bit RIFF sizes, a read would take more than 2^32 - 1 frames into
  // the buffer, or a write of a whole buffer failed.
  kTooLarge = -4,
  kShortAppend = -5,   // the appender wrote fewer frames than the buffer holds
  kNotAudioFile = -6,  // not a RIFF WAVE, FORM AIFF or FORM AIFC file
  kUnsupported = -7,   // bad arguments, or a sample format that is not supported
  // The existing file cannot take the appended buffer: another format, or its data chunk is not its
  // last.
  kIncompatible = -8,
  kNotReady = -9,             // the buffer is not ready
  kNoTemporary = -10,         // the temporary buffer cannot be allocated
  kNoSamples = -11,           // the sample array cannot be allocated
  kAudioBeforeFormat = -12,   // a stream that cannot seek holds its audio before its format
  kTooMuchBeforeAudio = -13,  // a stream holds more before its audio than any real file carries
  kInterrupted = -14,         // a signal interrupted the reading of a stream's header
  kRateTooHigh = -15,         // a sample rate of 2^32 Hz or more, which the buffer's field cannot hold
  kWriteFailed = -16,         // the system refused a write of the streamed writer's (errno says why)
};

struct AudioFileBuffer
{
  FILE* file;      // the open file during a read or write, else null
  float* samples;  // frames x channels; channel c at c x frames .. (c + 1) x frames - 1
  std::atomic<uint8_t> ready;
  std::atomic<uint8_t> busy;
  uint32_t frames;
  uint32_t sampleRate;
  uint32_t channelMask;
  uint16_t bits;
  uint16_t channels;
};

void audioFileInit(AudioFileBuffer* buffer);
// Frees the samples once no reader holds the buffer; the buffer is then empty and not ready.
void audioFileFree(AudioFileBuffer* buffer);
// Replaces the contents with frames x channels zeroed samples of the given format.
AudioFileResult audioFileAllocate(AudioFileBuffer* buffer, uint32_t frames, uint16_t channels, uint16_t bits,
                                  uint32_t sampleRate, uint32_t channelMask);

// Reads a WAV or AIFF/AIFC file from startFrame, at most maxFrames frames (0: all). With infoOnly
// only the format fields are filled and the buffer holds no samples.
AudioFileResult audioFileRead(AudioFileBuffer* buffer, const char* path, uint32_t startFrame, uint32_t maxFrames,
                              bool infoOnly);
// Reads headerless interleaved PCM. altEncoding: unsigned for 8-bit, float for 32-bit samples.
AudioFileResult audioFileReadRaw(AudioFileBuffer* buffer, const char* path, uint32_t startFrame, uint32_t maxFrames,
                                 uint16_t channels, uint16_t bits, uint32_t sampleRate, uint32_t channelMask,
                                 bool altEncoding, bool bigEndian);

// A WAV, AIFF/AIFC or headerless PCM file read once, in order, from a stream opened elsewhere
// that need not be able to seek (standard input on a pipe): the header is read as it comes,
// chunks before the audio are skipped by reading them, and the frames then come a stretch at a
// time. The frames a file holds are those its header announces, fewer where the audio runs past
// the end of the file (the partial frame at a cut is left out); sizes left unknown by a writer
// streaming into a pipe (all ones, or zero) run to the end. The stream is read from where it
// stands, whether or not it can seek, with the same answer either way (but for audio before the
// format, which only a stream that can seek goes back to). The stream stays open.
struct AudioFileStream
{
  FILE* file;
  // What the header announces, no more than its audio chunk holds; 0 where it leaves the length
  // open (or announces the placeholder length of a writer streaming into a pipe), and for PCM.
  uint64_t announcedFrames;
  // The frame count the header gives, which an AIFF's may put above what its sound chunk holds;
  // 0 as announcedFrames is.
  uint64_t countedFrames;
  uint64_t frames;  // what the file holds, known in advance only where the stream can seek
  uint64_t framesRead;
  bool ended;  // every frame the file holds has been read
  uint32_t sampleRate;
  uint32_t channelMask;
  uint16_t bits;
  uint16_t channels;
  // How the samples are stored, and the frames that may still follow; for the reads below.
  uint8_t encoding;
  bool bigEndian;
  uint32_t bytesPerSample;
  uint64_t framesLeft;
};
constexpr uint64_t kAudioFileUnknownLength = UINT64_MAX;

// Reads the header of a WAV or AIFF/AIFC file, leaving the stream at its first frame.
AudioFileResult audioFileStreamOpen(AudioFileStream* stream, FILE* file);
// Headerless interleaved PCM from the stream's position, as audioFileReadRaw takes it.
AudioFileResult audioFileStreamOpenRaw(AudioFileStream* stream, FILE* file, uint16_t channels, uint16_t bits,
                                       uint32_t sampleRate, uint32_t channelMask, bool altEncoding, bool bigEndian);
// Reads at most maxFrames of the frames that follow into the buffer, after its last keptFrames
// frames, which move to its start; what else it held is dropped. Fewer frames than asked for are
// read only at the end of the file, or where a signal interrupts the read, which ends the input;
// either sets ended.
AudioFileResult audioFileStreamRead(AudioFileStream* stream, AudioFileBuffer* buffer, uint32_t keptFrames,
                                    uint32_t maxFrames);
// Whether the stream stores its samples as floats: samples stored as whole numbers are always
// finite once read.
bool audioFileStreamHoldsFloats(const AudioFileStream* stream);

// The samples of one channel, or null (channel out of range, or the buffer not ready; the buffer
// is then not held). A reader takes the buffer with lock set and lets it go with a call with lock
// clear, which returns the pointer it held.
float* audioFileChannel(AudioFileBuffer* buffer, uint32_t channel, bool lock);
uint32_t audioFileFrames(const AudioFileBuffer* buffer);
uint32_t audioFileSampleRate(const AudioFileBuffer* buffer);
uint16_t audioFileBits(const AudioFileBuffer* buffer);
uint16_t audioFileChannels(const AudioFileBuffer* buffer);

// Writes the buffer as a new WAV file: 16-bit PCM up to 16 bits, 24-bit PCM up to 24, else
// 32-bit float; more than two channels or more than 16 bits use the extensible layout. A buffer
// that exceeds full scale is scaled down as a whole; samples that are not numbers are written as 0,
// infinite ones at the largest float.
// On a failed write nothing is left at path.
AudioFileResult audioFileWriteWav(const AudioFileBuffer* buffer, const char* path);
// A WAV file written as its audio is made, a block at a time, that ends byte for byte as
// audioFileWriteWav writes a buffer of the same audio: scaled down as a whole when it exceeds full
// scale. The blocks go out as they come, as 32-bit floats, into a file its caller made and keeps
// open (a file staged in another's stead, which the caller puts in place); Finish scales and
// narrows them in place, a stretch at a time, so that memory stays small whatever the length.
class AudioFileWriter
{
public:
  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Writes into the file open for reading and writing at descriptor, which it empties first and
  // leaves open. kUnsupported for a format a WAV header cannot hold, kCannotOpen when the file
  // cannot be written (errno says why).
  AudioFileResult Open(int descriptor, uint16_t channels, uint16_t bits, uint32_t sampleRate, uint32_t channelMask);
  // One block, channel after channel; kTooLarge when the file would pass the 32-bit RIFF sizes,
  // kWriteFailed when a write failed (errno says why).
  AudioFileResult Write(const float* const* channels, uint32_t frames);
  // Leaves that many of the first frames written out of the file, as those of a source that
  // delays its audio, which came before its input's first: the file holds the rest, their size
  // and scale their own. Told before the frames that pass the file's size limit are written.
  void LeaveOut(uint64_t leadingFrames) { mLeftOut = leadingFrames; }
  // kWriteFailed when a write failed (errno says why).
  AudioFileResult Finish();
  // The samples written that lay beyond the largest float (infinite), which the file holds at it.
  uint64_t Clipped() const { return mClipped; }

private:
  void Drop();
  // Reads count staged samples, from the index-th on, into the stretch; false when the read failed.
  bool ReadStaged(uint64_t header, uint64_t index, size_t count);
  float StagedSample(size_t i) const;

  FILE* mFile = nullptr;  // a stream of its own on the caller's file
  uint16_t mChannels = 0;
  uint16_t mBits = 0;
  uint32_t mSampleRate = 0;
  uint32_t mChannelMask = 0;
  uint64_t mFrames = 0;
  uint64_t mLeftOut = 0;
  float mPeak = 0.0f;
  uint64_t mClipped = 0;
  std::vector<uint8_t> mStretch;
};

// Appends the buffer to a WAV file of the same format whose data chunk is its last chunk.
AudioFileResult audioFileAppendWav(const AudioFileBuffer* buffer, const char* path);
// The largest magnitude of the samples (not-a-number samples ignored); 0 for an empty buffer.
float audioFilePeak(const AudioFileBuffer* buffer);
