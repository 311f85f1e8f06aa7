#include "host/EndSignals.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace host {
namespace {

volatile sig_atomic_t gEndAsked = 0;
bool gTaken = false;  // an EndSignals holds the signals

// The paths a second signal removes. A run stages a handful of files, each with the one its writer
// may make beside it.
constexpr int kRemovals = 32;
// A slot's states: free, taken with its path being copied in, or holding a path to remove.
constexpr int kFree = 0, kFilling = 1, kReady = 2;
struct Removal
{
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");
Removal gRemovals[kRemovals];

void AskToEnd(int signal)
{
  if (!gEndAsked)
  {
    gEndAsked = 1;
    return;
  }
  // A second: the run no longer answers the first and ends here, where no destructor will take
  // its files away.
  for (Removal& removal : gRemovals)
    if (removal.state.load(std::memory_order_acquire) == kReady)
      unlink(removal.path);
  // Raised again as it would have ended the program; it waits, held while this handler runs,
  // until the handler returns.
  struct sigaction usual = {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  sigaction(signal, &usual, nullptr);
  raise(signal);
}

void Drop(int) {}

}  // namespace

EndSignals::EndSignals() : mOuter(gTaken)
{
  if (mOuter)
    return;
  gTaken = true;
  gEndAsked = 0;
  struct sigaction asked = {};
  asked.sa_handler = AskToEnd;
  sigemptyset(&asked.sa_mask);
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &asked, &mBefore[i]);
}

EndSignals::~EndSignals()
{
  if (mOuter)
    return;
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &mBefore[i], nullptr);
  gTaken = false;
}

bool EndSignals::Asked()
{
  return gEndAsked != 0;
}

ForcedEndRemoval::ForcedEndRemoval(const std::string& path)
{
  if (path.empty() || path.size() >= PATH_MAX)
    return;
  for (int slot = 0; slot < kRemovals; ++slot)
    if (int expected = kFree; gRemovals[slot].state.compare_exchange_strong(expected, kFilling))
    {
      std::memcpy(gRemovals[slot].path, path.c_str(), path.size() + 1);
      gRemovals[slot].state.store(kReady, std::memory_order_release);
      mSlot = slot;
      return;
    }
}

ForcedEndRemoval::~ForcedEndRemoval()
{
  Release();
}

ForcedEndRemoval::ForcedEndRemoval(ForcedEndRemoval&& other) noexcept : mSlot(other.mSlot)
{
  other.mSlot = -1;
}

ForcedEndRemoval& ForcedEndRemoval::operator=(ForcedEndRemoval&& other) noexcept
{
  if (this != &other)
  {
    Release();
    mSlot = other.mSlot;
    other.mSlot = -1;
  }
  return *this;
}

void ForcedEndRemoval::Release()
{
  if (mSlot >= 0)
    gRemovals[mSlot].state.store(kFree, std::memory_order_release);
  mSlot = -1;
}

EndSignalsHeldOff::EndSignalsHeldOff()
{
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kEndSignals)
    sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &mBefore);
}

EndSignalsHeldOff::~EndSignalsHeldOff()
{
  pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
}

std::thread ThreadWithoutEndSignals(std::function<void()> body)
{
  const EndSignalsHeldOff heldOff;
  return std::thread(std::move(body));
}

void FailRefusedWrites()
{
  struct sigaction dropped = {};
  dropped.sa_handler = Drop;
  sigemptyset(&dropped.sa_mask);
  dropped.sa_flags = SA_RESTART;
  for (const int signal : {SIGPIPE, SIGXFSZ})
    sigaction(signal, &dropped, nullptr);
}

}  // namespace host
