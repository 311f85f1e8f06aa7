#pragma once
#include <signal.h>

namespace host {

// While one lives, Ctrl-C (SIGINT) and a request to end (SIGTERM) do not end the program: they are
// noted, and a read they interrupt is not restarted, so that a run waiting for input stops waiting
// and still reports what it measured. The first only: a second ends the program as usual, for a
// run that no longer answers. One made while another lives leaves the signals to the first.
class EndSignals
{
public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Whether either signal came since the first of those living was made.
  static bool Asked();

private:
  bool mOuter;  // another was living when this one was made
  struct sigaction mInterrupt = {};
  struct sigaction mTerminate = {};
};

}  // namespace host
