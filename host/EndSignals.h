#pragma once
#include <signal.h>

#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace host {

// The signals that ask the program to end: Ctrl-C, a request to end, the terminal closing.
inline constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While one lives, Ctrl-C (SIGINT), a request to end (SIGTERM) and the terminal closing (SIGHUP)
// do not end the program: they are noted, and a read they interrupt is not restarted, so that a run
// waiting for input stops waiting and ends as it chooses, with what it measured or with an error
// and no file left behind. The first only: a second, of any of them, ends the program as that
// signal does, for a run that no longer answers, once it has taken away the files marked for it
// (ForcedEndRemoval). One made while another lives leaves the signals to the first.
class EndSignals
{
public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Whether any of the signals came since the first of those living was made.
  static bool Asked();
  // Whether this one holds the signals (none other lived when it was made), so that its owner
  // decides what they do.
  bool Holds() const { return !mOuter; }

private:
  bool mOuter;  // another was living when this one was made
  struct sigaction mBefore[std::size(kEndSignals)] = {};
};

// The file at a path, taken away by a second end signal while this lives: the program then ends
// where it stands, with no destructor run, and a file a run staged beside its target would stay
// there hidden. The path is copied into storage set aside beforehand, which the handler reads
// without allocating or locking. A path is left out when all the storage is taken or it is longer
// than any the system takes.
class ForcedEndRemoval
{
public:
  ForcedEndRemoval() = default;
  explicit ForcedEndRemoval(const std::string& path);
  ~ForcedEndRemoval();
  ForcedEndRemoval(ForcedEndRemoval&& other) noexcept;
  ForcedEndRemoval& operator=(ForcedEndRemoval&& other) noexcept;

private:
  void Release();

  int mSlot = -1;  // none
};

// Keeps the end signals off this thread while it lives, which they reach once it is gone: a file
// made and marked for removal under it is never made and left unmarked.
class EndSignalsHeldOff
{
public:
  EndSignalsHeldOff();
  ~EndSignalsHeldOff();
  EndSignalsHeldOff(const EndSignalsHeldOff&) = delete;
  EndSignalsHeldOff& operator=(const EndSignalsHeldOff&) = delete;

private:
  sigset_t mBefore;
};

// A thread the end signals never reach: they go to the main thread, where a read they interrupt
// stops waiting. One taken by another thread, which waits for nothing they end, would leave the
// main thread waiting on. A new thread starts with the signals held off as its maker's are.
std::thread ThreadWithoutEndSignals(std::function<void()> body);

// A write to a pipe whose reader has gone (au-host ... | head), or past the limit on the size of
// files (ulimit -f), fails as a write the system refused, which the run reports and cleans up after,
// rather than ending the program where it stands with its staged files left behind. The signals
// are caught and dropped, not ignored, so that the programs au-host starts get them as usual.
void FailRefusedWrites();

}  // namespace host
