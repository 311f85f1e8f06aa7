#pragma once
// The plug-in's own presets, which its editor's preset menu offers beside the presets the host
// sees: read and chosen in that menu as a person would, with the editor opened for the moment.
// The preset menu is the control whose tooltip names it; its "Factory" sub-menu lists the factory
// presets. The menu is popped up as the platform's, whose items are chosen by name.

#include "platform/AppKit/NSMenu.h"
#include "platform/AudioToolbox/AudioUnit.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

class PresetMenu
{
public:
  // What a preset name given as "Factory/NAME" starts with.
  static constexpr const char* kFactoryPrefix = "Factory/";

  explicit PresetMenu(AudioUnit unit) : mUnit(unit) {}

  // The names of the factory presets. Where the menu cannot be reached there are none, and
  // unreachable says why (as "the plug-in offers no editor"); else it is left empty.
  std::vector<std::string> FactoryPresets(std::string& unreachable) const;
  // Loads the factory preset of that name ("NAME" or "Factory/NAME"); false when nothing changed,
  // with unreachable saying why the menu could not be reached, or left empty when the menu offers
  // no preset of that name.
  bool ChooseFactoryPreset(const std::string& name, std::string& unreachable) const;

private:
  // Opens the editor and its preset menu, and hands the factory sub-menu to the choice, whose
  // item is chosen (none: the menu is dismissed); returns an empty string, or why there was no
  // such sub-menu to hand: the editor did not open, or shows no preset menu.
  std::string InFactoryMenu(const std::function<NSMenuItem*(NSMenu& factory)>& choose) const;

  AudioUnit mUnit;
};

}  // namespace host
