#pragma once

#include "tests/fuzz/editor_events/Script.h"

#include "platform/AppKit/Person.h"

#include <functional>
#include <string>

namespace editor_events {

// Answers from the script, or as nobody would once it is read to the end.
class ScriptedPerson : public platform::Person
{
public:
  ScriptedPerson(Script& script, std::string folder) : mScript(script), mFolder(std::move(folder))
  {
    platform::SetPerson(this);
  }
  ~ScriptedPerson() override { platform::SetPerson(nullptr); }
  ScriptedPerson(const ScriptedPerson&) = delete;
  ScriptedPerson& operator=(const ScriptedPerson&) = delete;

  // What the host's run loop does while a modal dialog waits for the person: its timers fire.
  void WhileModal(std::function<void()> meanwhile) { mWhileModal = std::move(meanwhile); }

  platform::AlertButton PressAlertButton(const platform::AlertQuestion&) override;

  std::optional<std::string> ChoosePath(const platform::FileQuestion& question) override;

  // Colours of the extended range too: a wide-gamut colour expressed in device RGB has
  // components below 0 and above 1.
  std::vector<NSColor> PickColors(const NSColor&) override;

  NSMenuItem* ChooseMenuItem(NSMenu& menu) override;

  std::u16string TypeIntoField(const NSTextField&) override;

private:
  void Wait();

  Script& mScript;
  std::string mFolder;
  std::function<void()> mWhileModal;
};

}  // namespace editor_events
