/*
 * Holds the one person the window layer asks, along with the extension rules that panels apply to
 * the paths a person chooses.
 */
#include "platform/AppKit/Person.h"

#include "platform/Foundation/NSTimer.h"

#include <strings.h>

#include <algorithm>

namespace platform {
namespace {

Person* gPerson = nullptr;  // the main thread's alone

}  // namespace

Person* SetPerson(Person* person)
{
  Person* replaced = gPerson;
  gPerson = person;
  return replaced;
}

bool HasAllowedType(const FileQuestion& question, const std::string& path)
{
  const std::vector<std::string>& types = question.allowedFileTypes;
  if (types.empty())
    return true;
  const size_t dot = path.rfind('.');
  // If there is no dot, or a slash comes after the last dot, the dot belongs to a folder name. So
  // "/a.b/c" has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return false;
  const std::string extension = path.substr(dot + 1);
  // The comparison ignores case, so "take.WAV" matches "wav".
  return std::any_of(types.begin(), types.end(),
                     [&](const std::string& type) { return strcasecmp(type.c_str(), extension.c_str()) == 0; });
}

std::string PathSavedTo(const FileQuestion& question, const std::string& chosen)
{
  if (question.allowsOtherFileTypes || HasAllowedType(question, chosen))
    return chosen;
  // front() always has an element here, because HasAllowedType returns true whenever the list is
  // empty.
  return chosen + "." + question.allowedFileTypes.front();
}

Person& CurrentPerson()
{
  // With nobody set, the Person defaults answer: Alternate for alerts, no path, no colours, no
  // item and no typing.
  static Person nobody;
  return gPerson ? *gPerson : nobody;
}

void AnswerLater(std::function<void()> answer)
{
  // A zero interval, non-repeating timer runs the answer once, on the next pass of the run loop.
  NSRunLoop::currentRunLoop().addTimer(NSTimer::timerWithTimeInterval(
                                         0, [answer = std::move(answer)](NSTimer&) { answer(); }, false),
                                       kCFRunLoopCommonModes);
}

}  // namespace platform
