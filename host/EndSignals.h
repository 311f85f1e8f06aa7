#pragma once
#include <signal.h>

#include <iterator>

namespace host {

// While one lives, Ctrl-C (SIGINT), a request to end (SIGTERM) and the terminal closing (SIGHUP)
// do not end the program: they are noted, and a read they interrupt is not restarted, so that a run
// waiting for input stops waiting and ends as it chooses, with what it measured or with an error
// and no file left behind. The first only: a second ends the program as usual, for a run that no
// longer answers. One made while another lives leaves the signals to the first.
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
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  bool mOuter;  // another was living when this one was made
  struct sigaction mBefore[std::size(kSignals)] = {};
};

// A write to a pipe whose reader has gone (au-host ... | head), or past the limit on the size of
// files (ulimit -f), fails as a write the system refused, which the run reports and cleans up after,
// rather than ending the program where it stands with its staged files left behind. The signals
// are caught and dropped, not ignored, so that the programs au-host starts get them as usual.
void FailRefusedWrites();

}  // namespace host
