#pragma once
// Plain records shared by the measurement, the state chunk, the display feed and the editor:
// channel tables and weights, frame counters, alerts and the loudness history.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

inline constexpr int kMeterChannels = 10;

// One row of the "Channel Config" list: which of the ten channels are measured.
struct ChannelConfig
{
  const char* name;
  uint32_t count;
  uint8_t enabled[kMeterChannels];
};
extern const std::array<ChannelConfig, 12> ChannelConfigTable;

// One row of the "Channel Routing" list: a label per channel (a blank label is one space).
struct ChannelLayout
{
  const char* name;
  const char* labels[kMeterChannels];
};
extern const std::array<ChannelLayout, 44> ChannelLayoutTable;

using ChannelWeightTable = std::array<std::array<double, kMeterChannels>, 44>;

// Weight of a channel by its label: LFE, front (1.0) or surround.
double ChannelWeightForLabel(const char* label, double lfeWeight, double surroundWeight);
void FillChannelWeightTable(ChannelWeightTable& table, double lfeWeight, double surroundWeight);

// Counts sample frames towards a period, e.g. the 50 ms display refresh.
struct FrameCounter
{
  double periodMs = 0.0;
  // The current period's frames. Where the span is not a whole number of frames (100 ms at
  // 11025 Hz is 1102.5), the periods are a frame longer now and then, so that each ends at the
  // first frame of its span's multiple and none falls behind the clock.
  int32_t period = 0;
  int32_t count = 0;
  double sampleRate = 0.0;
  double samplesPerMs = 0.0;

  void Prepare(double ms, double rate);
  // Counts the periods from here again, the first a span long.
  void Restart();
  // Adds the frames; true when the period was reached (the count then wraps).
  bool Advance(int32_t frames);

private:
  // The next period's frames: the span, with what the periods so far fell short of it.
  int32_t NextPeriod();

  double span_ = 0.0;       // the frames in periodMs, not rounded; 0 for a span of no frame
  double shortfall_ = 0.0;  // below one frame
};

// Elapsed or time-code clock.
struct MeterClock
{
  double seconds = 0.0, minutes = 0.0, hours = 0.0;
};

enum class AlertMode : uint32_t { Off = 0, On = 1, Auto = 2 };

struct AlertState
{
  uint32_t count = 0;
  double seconds = 0.0;  // in violation
  uint8_t active = 0;
  uint8_t latched = 0;  // the lamp of an alert in mode On holds its alert until cleared
  uint32_t kind = 0;    // 0 minimum, 1 maximum
  AlertMode mode = AlertMode::Off;
  double level = 0.0;
  double period = 0.0;  // seconds; 0 is "Instant"

  // Forgets the violations so far; mode, level, period and kind stay.
  void ClearRunState()
  {
    count = 0;
    seconds = 0.0;
    active = 0;
    latched = 0;
  }

  // One evaluation against a value, ms after the previous one. A violation held for the period
  // makes the alert active and counts each further violating evaluation; On keeps the flag after
  // the value recovers, Auto clears it.
  void Update(double value, double ms);
};

// The fifteen alerts, in member order.
enum AlertIndex {
  kAlertIlMin,
  kAlertIlMax,
  kAlertIlDialMin,
  kAlertIlDialMax,
  kAlertSlMin,
  kAlertSlMax,
  kAlertMlMin,
  kAlertMlMax,
  kAlertTpMax,
  kAlertPeakMax,
  kAlertLraMin,
  kAlertLraDialMin,
  kAlertPlrMin,
  kAlertPsrMin,
  kAlertDialogMin,
  kAlertCount
};

// One point of the loudness history, every 100 ms. Stored byte for byte in the state chunk, so
// its layout is fixed: 224 bytes, little-endian, natural alignment.
struct LoudnessHistoryPoint
{
  uint32_t gateMode;
  uint32_t peakMode;
  double ilShown;
  double integratedLoudness;  // + 0.691
  double slLevel;
  double slMax;
  double mlLevel;
  double mlMax;
  double rangeShown;
  double mainRange;
  double rangeLow;
  double rangeHigh;
  double plr;
  double psr;
  double psrMin;
  double samplePeakMax;
  double truePeakMax;
  double samplePeakPeriodMax;
  double truePeakPeriodMax;
  uint32_t timerHours, timerMinutes, timerSeconds, timerTenths;
  uint32_t wallHour, wallMinute, wallSecond, wallTenths, wallYear, wallMonth, wallDay;
  uint8_t marked;
  uint8_t padding1[3];
  double dialoguePercentage;
  uint32_t dialoguePresent;
  uint8_t alertActive[16];
  uint8_t padding2[4];
};

static_assert(std::is_trivially_copyable_v<LoudnessHistoryPoint> && std::is_standard_layout_v<LoudnessHistoryPoint>);
static_assert(sizeof(LoudnessHistoryPoint) == 224);
static_assert(offsetof(LoudnessHistoryPoint, gateMode) == 0);
static_assert(offsetof(LoudnessHistoryPoint, peakMode) == 4);
static_assert(offsetof(LoudnessHistoryPoint, ilShown) == 8);
static_assert(offsetof(LoudnessHistoryPoint, integratedLoudness) == 16);
static_assert(offsetof(LoudnessHistoryPoint, slLevel) == 24);
static_assert(offsetof(LoudnessHistoryPoint, slMax) == 32);
static_assert(offsetof(LoudnessHistoryPoint, mlLevel) == 40);
static_assert(offsetof(LoudnessHistoryPoint, mlMax) == 48);
static_assert(offsetof(LoudnessHistoryPoint, rangeShown) == 56);
static_assert(offsetof(LoudnessHistoryPoint, mainRange) == 64);
static_assert(offsetof(LoudnessHistoryPoint, rangeLow) == 72);
static_assert(offsetof(LoudnessHistoryPoint, rangeHigh) == 80);
static_assert(offsetof(LoudnessHistoryPoint, plr) == 88);
static_assert(offsetof(LoudnessHistoryPoint, psr) == 96);
static_assert(offsetof(LoudnessHistoryPoint, psrMin) == 104);
static_assert(offsetof(LoudnessHistoryPoint, samplePeakMax) == 112);
static_assert(offsetof(LoudnessHistoryPoint, truePeakMax) == 120);
static_assert(offsetof(LoudnessHistoryPoint, samplePeakPeriodMax) == 128);
static_assert(offsetof(LoudnessHistoryPoint, truePeakPeriodMax) == 136);
static_assert(offsetof(LoudnessHistoryPoint, timerHours) == 144);
static_assert(offsetof(LoudnessHistoryPoint, timerTenths) == 156);
static_assert(offsetof(LoudnessHistoryPoint, wallHour) == 160);
static_assert(offsetof(LoudnessHistoryPoint, wallDay) == 184);
static_assert(offsetof(LoudnessHistoryPoint, marked) == 188);
static_assert(offsetof(LoudnessHistoryPoint, dialoguePercentage) == 192);
static_assert(offsetof(LoudnessHistoryPoint, dialoguePresent) == 200);
static_assert(offsetof(LoudnessHistoryPoint, alertActive) == 204);
static_assert(offsetof(LoudnessHistoryPoint, padding2) == 220);

// The point's levels, every number it holds but its clocks, flags and modes.
inline constexpr double LoudnessHistoryPoint::*kPointLevels[] = {
  &LoudnessHistoryPoint::ilShown,
  &LoudnessHistoryPoint::integratedLoudness,
  &LoudnessHistoryPoint::slLevel,
  &LoudnessHistoryPoint::slMax,
  &LoudnessHistoryPoint::mlLevel,
  &LoudnessHistoryPoint::mlMax,
  &LoudnessHistoryPoint::rangeShown,
  &LoudnessHistoryPoint::mainRange,
  &LoudnessHistoryPoint::rangeLow,
  &LoudnessHistoryPoint::rangeHigh,
  &LoudnessHistoryPoint::plr,
  &LoudnessHistoryPoint::psr,
  &LoudnessHistoryPoint::psrMin,
  &LoudnessHistoryPoint::samplePeakMax,
  &LoudnessHistoryPoint::truePeakMax,
  &LoudnessHistoryPoint::samplePeakPeriodMax,
  &LoudnessHistoryPoint::truePeakPeriodMax,
  &LoudnessHistoryPoint::dialoguePercentage,
};

// Whether the measurement could have made the point: both clocks read within a day (the timer
// wraps its hours to one) and a calendar, and every level is a number. A point that comes from
// outside, in a state, is taken only then: the graph and the exports show its fields as they are.
bool PointInRange(const LoudnessHistoryPoint& point);

// A list of history points, oldest first. Only holders of the owner's lock change its length and
// storage (the audio thread appends, resets clear, a restored state replaces it); the editor and
// the state's saves read it without that lock, and the owner edits the marks of points it holds
// with the list in use, without the lock but never while another such user copies them. So that it can, the slots for the full capacity are allocated once and never move
// under a reader (a replacement exchanges them only where a clear is carried out at once), the
// size is published with release and read with acquire (the points below a size read are
// complete), and a clear asked for while a reader has the list in use is only marked pending: the
// reader's points stay until the owner carries the clear out under its lock once the reader is
// done.
class LoudnessHistory
{
public:
  static constexpr uint32_t kCapacity = 864000;  // 24 hours at ten points a second

  LoudnessHistory();

  // Empties the list, or marks the clear as pending while the list is in use.
  void Clear();
  // Empties the list and appends other's points, as Clear and AppendCopy would. While nothing
  // reads or holds the list, and other's storage is as large, the two exchange their storage
  // instead, at once: other is left with the old points, to be freed outside the owner's lock.
  void Replace(LoudnessHistory& other);
  // Carries out a clear deferred while the list was in use or held: only the points the list
  // held when the clear was asked for go, so points appended since (or restored) stay.
  void FinishPendingClear();
  // Keeps the points there are now through clears until Release, as a reader's use does: the
  // owner holds a finished take so that it is exported whole even when the next one starts
  // first. The held points are the first HeldSize(). Nothing is held while a clear is pending.
  void Hold();
  void Release();
  bool Held() const { return held_; }
  size_t HeldSize() const { return heldSize_; }
  // Appends a copy of the point; returns false (nothing added) when the list is full.
  bool AppendCopy(const LoudnessHistoryPoint& point);

  size_t Size() const { return size_.load(std::memory_order_acquire); }
  // The first point of the measurement under way, for the owner: the points before it go with a
  // pending clear. They stay in front while the list is in use, so a use that begins meanwhile
  // reads from here.
  size_t FirstLive() const { return clearPending ? pendingClearCount_ : 0; }
  // The points of the measurement under way, for the owner: not those a pending clear takes.
  size_t LiveSize() const { return Size() - FirstLive(); }
  const LoudnessHistoryPoint& At(size_t i) const { return points_[i]; }
  LoudnessHistoryPoint& At(size_t i) { return points_[i]; }
  // The points are contiguous, oldest first.
  const LoudnessHistoryPoint* Data() const { return points_.get(); }

  // The reader's side, without the owner's lock: marks the list in use and answers how many
  // points may be read until EndRead. A clear under way counts as an empty list. Uses are
  // counted, so that uses on several threads may begin and end in any order.
  size_t BeginRead();
  void EndRead() { inUse.fetch_sub(1, std::memory_order_seq_cst); }
  // The same use for a user that takes the owner's lock to begin and to end, and reads the points
  // below the size it read as it began; EndUse carries out a clear deferred meanwhile.
  void MarkInUse() { inUse.fetch_add(1, std::memory_order_seq_cst); }
  void EndUse();
  // Counts the changes other than appends (clears, edited points), so that a reader that keeps
  // what it read knows when to read again.
  uint32_t Revision() const { return revision_.load(std::memory_order_acquire); }
  void NoteEdited() { revision_.fetch_add(1, std::memory_order_acq_rel); }

  uint32_t capacity = kCapacity;
  std::atomic<uint32_t> inUse{0};  // the uses under way
  std::atomic<uint8_t> clearPending{0};

private:
  // Announces a clear; answers whether it may be carried out now, with nothing reading or holding
  // the list. Otherwise the clear is pending, for the points there are now.
  bool AnnounceClear();
  // Ends a clear carried out, the list left with its first `size` points.
  void EndClear(size_t size);

  std::unique_ptr<LoudnessHistoryPoint[]> points_;
  std::atomic<size_t> size_{0};
  std::atomic<uint32_t> revision_{0};
  size_t pendingClearCount_ = 0;
  bool held_ = false;
  size_t heldSize_ = 0;
};
