#pragma once
// The plug-in's online update check runs on the main thread and waits for its server, up to 30
// seconds, with nothing on the screen meanwhile: au-host, which opens no connection of its own,
// watches for one the plug-in holds open and says once that it waits, for how long at most, and
// how to run without the check.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

// While one lives, a thread of its own looks at the process's sockets every tenth of a second:
// once a network connection (not a local socket) has stood open for two seconds, it says so once
// on stderr.
class UpdateServerWait
{
public:
  UpdateServerWait();
  ~UpdateServerWait();
  UpdateServerWait(const UpdateServerWait&) = delete;
  UpdateServerWait& operator=(const UpdateServerWait&) = delete;

private:
  void Watch();

  std::mutex mMutex;
  std::condition_variable mWake;
  bool mDone = false;
  std::thread mThread;
};

}  // namespace host
