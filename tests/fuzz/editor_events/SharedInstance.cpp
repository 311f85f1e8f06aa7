/*
 * Keeps the plug-in instance that every run drives, the output-parameter values it had when first
 * made, and a second instance whose open editor stays loaded, each built on first use through
 * function-local statics. FirstOutputs hosts the shared unit itself, so it builds that unit if no
 * run has yet, and SaveState stages a state file before placing it.
 */
#include "tests/fuzz/editor_events/SharedInstance.h"

#include "host/EditorHost.h"
#include "host/PluginBundle.h"
#include "host/StagedFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>

namespace editor_events {

AudioUnit Unit()
{
  static host::PluginBundle bundle;
  // The lambda runs once, on the first call; a failed open or a non-zero status fails through
  // Require, so any later call finds a made instance.
  static const std::unique_ptr<host::Instance> instance = [] {
    fuzz::Require(bundle.Open(VANTORELIX_BUNDLE, false));
    auto made = std::make_unique<host::Instance>(bundle.Component());
    fuzz::Require(made->Status() == noErr);
    return made;
  }();
  return instance->Unit();
}

const std::vector<std::pair<AudioUnitParameterID, float>>& FirstOutputs()
{
  static const std::vector<std::pair<AudioUnitParameterID, float>> outputs = [] {
    const host::HostedUnit hosted(Unit());
    std::vector<std::pair<AudioUnitParameterID, float>> values;
    for (const host::ParameterDescription& parameter : hosted.Parameters())
      if (parameter.name.starts_with("OUT:"))
        values.emplace_back(parameter.id, hosted.Value(parameter.id));
    return values;
  }();
  return outputs;
}

void KeepResourcesLoaded()
{
  static host::PluginBundle bundle;
  static std::unique_ptr<host::Instance> instance;
  static std::unique_ptr<host::EditorHost> editor;
  fuzz::Require(bundle.Open(VANTORELIX_BUNDLE, false));
  // Each call replaces the static instance and editor, so the ones made by an earlier call are
  // destroyed first.
  instance = std::make_unique<host::Instance>(bundle.Component());
  fuzz::Require(instance->Status() == noErr);
  editor = std::make_unique<host::EditorHost>(instance->Unit());
  fuzz::Require(editor->Open().empty());
}

std::string SaveState(const host::HostedUnit& hosted, const std::string& path)
{
  host::StagedFiles staged;
  const std::string problem = hosted.SaveStateFile(path, staged);
  // A failed save returns its own message and places nothing; otherwise the result of placing the
  // staged files is returned, so an empty string means both steps succeeded.
  return problem.empty() ? staged.Place() : problem;
}

}  // namespace editor_events
