#pragma once
// A product instance with an open editor whose alerts are recorded instead of shown.

#include "meter-plugin/Vantorelix.h"
#include "meter-ui/IBPresetMenuZv.h"
#include "meter-ui/IVFileSelectorControlHiddenZv.h"
#include "tests/framework/TestPlugin.h"

#include <string>
#include <vector>

namespace reports_test {

struct Alert
{
  std::string text, caption;
  int type;
};

class AlertRecordingGraphics : public testing_support::StubGraphics
{
public:
  AlertRecordingGraphics(iplug::igraphics::IGEditorDelegate& dlg, std::vector<Alert>& alerts)
  : StubGraphics(dlg, 832, 446, 60), mAlerts(alerts)
  {
  }
  int ShowAlert(const char* text, const char* caption, int type, AlertCompletionFunc) override
  {
    mAlerts.push_back({text, caption, type});
    return 0;
  }

private:
  std::vector<Alert>& mAlerts;
};

// The host identification is the adapter's; tests choose the host directly.
class PlugWithEditor : public Vantorelix
{
public:
  using Vantorelix::SetHost;

  void OpenEditor()
  {
    mMakeGraphicsFunc = [this] { return new AlertRecordingGraphics(*this, alerts); };
    OpenWindow(nullptr);
  }

  // Adds to the open editor the hidden file selector of an action, of files of the type, at the
  // position the plug-in looks for it.
  IVFileSelectorControlHiddenZv& AddFileSelector(int action, int EditorControlPositions::*position, const char* type)
  {
    auto* selector = new IVFileSelectorControlHiddenZv(iplug::igraphics::IRECT(0, 0, 1, 1), action, 1, nullptr, type,
                                                       -1);
    GetUI()->AddControl(selector);
    ControlPositions().*position = GetUI()->GetControlIdx(selector);
    return *selector;
  }

  // Adds the preset menu, with its file actions, to the open editor.
  IBPresetMenuZv& AddPresetMenu()
  {
    using namespace iplug::igraphics;
    const IRECT bounds(0, 0, 10, 10);
    auto* menu = new IBPresetMenuZv(this, bounds, bounds, 0, 0, IText(), IBitmap(), 0, 0, IBitmap(),
                                    kActionLoadPresetFile, kActionSavePresetFile, kActionSaveDefaultPreset,
                                    kActionRebuildUserPresets, -1, -1, &PresetStore(), nullptr, "zvp", 28, false, false,
                                    bounds);
    GetUI()->AddControl(menu, IBPresetMenuZv::kTag);
    return *menu;
  }

  std::vector<Alert> alerts;
};

}  // namespace reports_test
