#include "platform/AppKit/NSWorkspace.h"

#include "platform/Foundation/NSFileManager.h"
#include "platform/Foundation/NSPathUtilities.h"
#include "platform/Foundation/NSTimer.h"
#include "platform/shared/TerminalText.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

extern char** environ;

namespace {

// The program of that name on $PATH; empty when there is none.
std::string FindProgram(const std::string& name)
{
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t start = 0; start <= folders.size();)
  {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

// How long an opener is waited for. xdg-open hands the target to the application that opens it and
// ends, at once where one does and with a failure where none can (no application opens folders,
// say). One still running after this runs the application itself: the target is open then.
constexpr auto kOpenerAnswer = std::chrono::seconds(2);
constexpr auto kOpenerPoll = std::chrono::milliseconds(5);
// How often the openers that outlived the wait are looked at, to be reaped once they end.
constexpr NSTimeInterval kReapInterval = 1.0;

// Openers started that outlived the wait and have not been reaped since.
std::vector<pid_t>& Started()
{
  static std::vector<pid_t> started;
  return started;
}

// Reaps the started openers that have ended; whether any is still running.
bool ReapEnded()
{
  std::erase_if(Started(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  return !Started().empty();
}

// Looks at the openers still running on the main run loop, until none is left.
void ReapLater()
{
  static std::weak_ptr<NSTimer> reaper;
  if (!reaper.expired())
    return;
  const std::shared_ptr<NSTimer> timer = NSTimer::timerWithTimeInterval(
    kReapInterval,
    [](NSTimer& self) {
      if (!ReapEnded())
        self.invalidate();
    },
    true);
  NSRunLoop::currentRunLoop().addTimer(timer, kCFRunLoopCommonModes);
  reaper = timer;
}

// Whether the opener opened its target: it ended well, or it still runs the application that
// opens it once the wait is over (it is reaped later). A host that lets the system reap its
// children leaves nothing to wait for: the target counts as handed over.
bool OpenerSucceeded(pid_t pid)
{
  const auto until = std::chrono::steady_clock::now() + kOpenerAnswer;
  for (;;)
  {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR)
      return true;
    if (std::chrono::steady_clock::now() >= until)
    {
      Started().push_back(pid);
      ReapLater();
      return true;
    }
    std::this_thread::sleep_for(kOpenerPoll);
  }
}

bool XdgOpen(const std::string& target)
{
  ReapEnded();
  const std::string program = FindProgram("xdg-open");
  if (program.empty())
  {
    std::fprintf(stderr, "%s: cannot open %s: xdg-open is not installed (xdg-utils)\n", program_invocation_short_name,
                 terminal::Escaped(target).c_str());
    return false;
  }
  // It reads nothing and tells only its failures, on stderr.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 && OpenerSucceeded(pid);
}

platform::Opener& CurrentOpener()  // the main thread's alone
{
  static platform::Opener opener;
  return opener;
}

}  // namespace

void platform::SetOpener(Opener opener)
{
  CurrentOpener() = std::move(opener);
}

NSWorkspace& NSWorkspace::sharedWorkspace()
{
  static NSWorkspace workspace;
  return workspace;
}

bool NSWorkspace::Open(const std::string& target)
{
  const platform::Opener& opener = CurrentOpener();
  if (!(opener ? opener(target) : XdgOpen(target)))
    return false;
  mOpened.push_back(target);
  return true;
}

bool NSWorkspace::openURL(const NSURL& url)
{
  if (url.isFileURL())
    return openFile(url.path());
  return Open(url.absoluteString());
}

bool NSWorkspace::openFile(const std::string& path)
{
  const std::string found = platform::FileSystemPath(path);
  if (!NSFileManager::defaultManager().fileExistsAtPath(path))
  {
    // A person asked for it (the manual, say): the reason it does not open is told.
    std::fprintf(stderr, "%s: cannot open %s: it does not exist\n", program_invocation_short_name,
                 terminal::Escaped(found).c_str());
    return false;
  }
  return Open(found);
}

bool NSWorkspace::selectFile(const std::string& path, const std::string&)
{
  if (!NSFileManager::defaultManager().fileExistsAtPath(path))
    return false;
  mSelected.push_back(platform::FileSystemPath(path));
  return true;
}
