#pragma once
// What au-host asks of an open plug-in instance, each failure as a message for the user.

#include "host/StagedFiles.h"
#include "platform/AudioToolbox/AudioUnit.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

struct ParameterDescription
{
  AudioUnitParameterID id;
  std::string name;
  float min;
  float max;
  // Whether the plug-in acts on a host's change; it takes the others (the editor's own
  // settings) only from its editor, a preset or a state.
  bool hostSettable;

  // Whether it is one of the plug-in's results ("OUT:IL" and the like), which the plug-in writes
  // and a host reads back, never sets.
  bool Output() const { return name.rfind("OUT:", 0) == 0; }
};

class HostedUnit
{
public:
  explicit HostedUnit(AudioUnit unit) : mUnit(unit) {}

  // Asked of the plug-in once and kept: the list never changes while a unit is hosted, and
  // every name given to --set is looked up in it.
  const std::vector<ParameterDescription>& Parameters() const;
  std::vector<std::string> FactoryPresets() const;
  // The parameter's value as the plug-in shows it.
  std::string DisplayText(AudioUnitParameterID id, float value) const;
  float Value(AudioUnitParameterID id) const;
  // The first parameter of that name, if there is one.
  std::optional<ParameterDescription> Find(const std::string& name) const;
  // Sets a value within the parameter's range.
  void Set(AudioUnitParameterID id, float value);

  // Each returns an empty string on success, else what went wrong.
  std::string SetStreamFormats(double sampleRate, UInt32 channels);
  std::string LoadPreset(const std::string& nameOrNumber);
  // NAME=VALUE, the value a number within the parameter's range or one of its value texts (which
  // the plug-in turns into a number).
  std::string SetParameterText(const std::string& assignment);
  // What is wrong with the form of a text for SetParameterText (no "="), or an empty string: the
  // command line is checked for it before anything is opened.
  static std::string AssignmentProblem(const std::string& assignment);
  // The parameter name of a NAME=VALUE text: what stands before its first "=".
  static std::string AssignedName(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }
  std::string LoadStateFile(const std::string& path);
  // Writes the state to the file staged for path, which the run moves into place.
  std::string SaveStateFile(const std::string& path, StagedFiles& staged) const;

private:
  std::vector<std::string> ValueStrings(AudioUnitParameterID id) const;

  AudioUnit mUnit;
  mutable std::optional<std::vector<ParameterDescription>> mParameters;
};

}  // namespace host
