#include "host/UpdateServerWait.h"

#include "host/EndSignals.h"
#include "host/Tell.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// How long a connection stands before au-host speaks of it, and how often it looks.
constexpr auto kQuietWait = std::chrono::seconds(2);
constexpr auto kLookEvery = std::chrono::milliseconds(100);

// The sockets the process holds, by inode, as its descriptors' entries name them. Only the names
// are read: a descriptor of another thread's may be closed at any moment, and is never touched.
std::set<std::string> SocketInodes()
{
  std::set<std::string> inodes;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder)
    return inodes;
  while (const dirent* entry = readdir(folder))
  {
    char target[64];
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    const std::string_view name(target, size_t(std::max<ssize_t>(length, 0)));
    if (name.starts_with("socket:[") && name.ends_with("]"))
      inodes.emplace(name.substr(8, name.size() - 9));
  }
  closedir(folder);
  return inodes;
}

// Whether the process holds a socket to a network (IPv4 or IPv6, connected or connecting) open
// now, to anything but an X display, which a live window reached through the network (ssh's
// forwarding, DISPLAY=localhost:10) keeps open for as long as it shows: X displays listen at port
// 6000 and the display's number.
bool NetworkSocketOpen()
{
  const std::set<std::string> inodes = SocketInodes();
  if (inodes.empty())
    return false;
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6", "/proc/self/net/udp", "/proc/self/net/udp6"})
  {
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line))
    {
      // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
      std::istringstream fields(line);
      std::string slot, local, remote, skipped, inode;
      fields >> slot >> local >> remote;
      for (int i = 0; i < 6; ++i)
        fields >> skipped;
      fields >> inode;
      const unsigned long port = std::strtoul(remote.substr(remote.find(':') + 1).c_str(), nullptr, 16);
      if (inodes.count(inode) && (port < 6000 || port >= 6100))
        return true;
    }
  }
  return false;
}

}  // namespace

UpdateServerWait::UpdateServerWait() : mThread(ThreadWithoutEndSignals([this] { Watch(); })) {}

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
