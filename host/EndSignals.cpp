#include "host/EndSignals.h"

namespace host {
namespace {

volatile sig_atomic_t gEndAsked = 0;
bool gTaken = false;  // an EndSignals holds the signals

void AskToEnd(int)
{
  gEndAsked = 1;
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
  asked.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &asked, &mBefore[i]);
}

EndSignals::~EndSignals()
{
  if (mOuter)
    return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &mBefore[i], nullptr);
  gTaken = false;
}

bool EndSignals::Asked()
{
  return gEndAsked != 0;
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
