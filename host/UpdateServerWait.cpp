#include "host/UpdateServerWait.h"

#include "host/Tell.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// How long a connection stands before au-host speaks of it, and how often it looks.
constexpr auto kQuietWait = std::chrono::seconds(2);
constexpr auto kLookEvery = std::chrono::milliseconds(100);

// Whether the socket at descriptor goes to a network (IPv4 or IPv6), to anything but an X display,
// which a live window reached through the network (ssh's forwarding, DISPLAY=localhost:10) keeps
// open for as long as it shows: X displays listen at port 6000 and the display's number.
bool ToTheNetwork(int descriptor)
{
  struct stat info;
  int domain = 0;
  socklen_t length = sizeof domain;
  if (fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode) ||
      getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || (domain != AF_INET && domain != AF_INET6))
    return false;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
    return true;  // still connecting
  const in_port_t port = ntohs(domain == AF_INET ? reinterpret_cast<const sockaddr_in*>(&peer)->sin_port
                                                 : reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
  return port < 6000 || port >= 6100;
}

// Whether the process holds a socket to a network open now.
bool NetworkSocketOpen()
{
  DIR* folder = opendir("/proc/self/fd");
  if (!folder)
    return false;
  bool open = false;
  while (const dirent* entry = readdir(folder))
  {
    char* end = nullptr;
    const long descriptor = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && ToTheNetwork(int(descriptor)))
      open = true;
  }
  closedir(folder);
  return open;
}

}  // namespace

UpdateServerWait::UpdateServerWait() : mThread([this] { Watch(); }) {}

UpdateServerWait::~UpdateServerWait()
{
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    mDone = true;
  }
  mWake.notify_one();
  mThread.join();
}

void UpdateServerWait::Watch()
{
  std::unique_lock<std::mutex> lock(mMutex);
  // Since when a connection has stood open; none (the latest time there is) while none does.
  Clock::time_point since = Clock::time_point::max();
  while (!mWake.wait_for(lock, kLookEvery, [this] { return mDone; }))
  {
    if (!NetworkSocketOpen())
    {
      since = Clock::time_point::max();
      continue;
    }
    const Clock::time_point now = Clock::now();
    since = std::min(since, now);
    if (now - since < kQuietWait)
      continue;
    // The plug-in's bound on its check.
    Tell(
      "waiting for the update server, for 30 seconds at most; to run without the check, save the "
      "plug-in's default preset with \"Online Update Check\" off, or point VANTORELIX_UPDATE_SERVER at a "
      "server of your own");
    return;
  }
}

}  // namespace host
