#include "host/EndSignals.h"

namespace host {
namespace {

volatile sig_atomic_t gEndAsked = 0;
bool gTaken = false;  // an EndSignals holds the signals

void AskToEnd(int)
{
  gEndAsked = 1;
}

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
  sigaction(SIGINT, &asked, &mInterrupt);
  sigaction(SIGTERM, &asked, &mTerminate);
}

EndSignals::~EndSignals()
{
  if (mOuter)
    return;
  sigaction(SIGINT, &mInterrupt, nullptr);
  sigaction(SIGTERM, &mTerminate, nullptr);
  gTaken = false;
}

bool EndSignals::Asked()
{
  return gEndAsked != 0;
}

}  // namespace host
