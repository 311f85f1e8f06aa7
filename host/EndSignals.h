#pragma once
#include <signal.h>

namespace host {

// While one lives, Ctrl-C (SIGINT) and a request to end (SIGTERM) do not end the program: they are
// noted, and a read they interrupt is not restarted, so that a run waiting for input stops waiting
// and ends as it chooses, with what it measured or with an error and no file left behind. The
// first only: a second ends the program as usual, for a run that no longer answers. One made while
// another lives leaves the signals to the first.
class EndSignals
{
public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Whether either signal came since the first of those living was made.
  static bool Asked();
  // Whether this one holds the signals (none other lived when it was made), so that its owner
  // decides what they do.
  bool Holds() const { return !mOuter; }

private:
  bool mOuter;  // another was living when this one was made
  struct sigaction mInterrupt = {};
  struct sigaction mTerminate = {};
};

}  // namespace host
