// States a host restores on a thread of its own while the main thread opens, ticks and draws the
// editor, or while another of the host's threads lists the presets: what they build, resize,
// check, draw and list from what a restore stores (the editor's geometry, the update-check option,
// the preset's name) they read under the lock that the restore stores it under. ThreadSanitizer
// runs this suite.

#include "tests/layout/EditorFixture.h"

#include "au-adapter/AUStrings.h"
#include "meter-ui/IBPresetMenuZv.h"

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>

using namespace layout_test;
using iplug::Utf8;
using testing::AnyOf;

namespace {

struct StoredEditor
{
  const char* preset;
  int width, height;
  double scale;
  int updateCheck;
};

ByteChunk StateOf(const StoredEditor& stored)
{
  MeterEditor source;
  source.RenamePresetSlot(*source.GetPreset(0), stored.preset);
  SetFromHost(source, kGuiWidth, stored.width);
  SetFromHost(source, kGuiHeight, stored.height);
  SetFromHost(source, kGuiScale, stored.scale);
  SetFromHost(source, kOnlineUpdateCheck, stored.updateCheck);
  ByteChunk state;
  EXPECT_TRUE(source.WriteState(state));
  return state;
}

const char* PresetShown(const MeterEditor& plug)
{
  return plug.ui->FindControlByTag(IBPresetMenuZv::kTag)->GetTooltip();
}

// The names a host reads: the first of the factory-preset list, and the present preset's.
std::string FirstFactoryPreset(MeterEditor& plug)
{
  CFArrayRef presets = nullptr;
  UInt32 size = sizeof presets;
  Boolean writable = false;
  if (plug.GetProperty(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &size, &writable, &presets) !=
      noErr)
    return "(refused)";
  const std::string name = CFArrayGetCount(presets) > 0
                             ? Utf8(static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, 0))->presetName)
                             : "(none)";
  CFRelease(presets);
  return name;
}

std::string PresentPreset(MeterEditor& plug)
{
  AUPreset current{};
  UInt32 size = sizeof current;
  Boolean writable = false;
  if (plug.GetProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &size, &writable, &current) !=
      noErr)
    return "(refused)";
  const std::string name = Utf8(current.presetName);
  CFRelease(current.presetName);
  return name;
}

}  // namespace

TEST(HostRestores, WhileTheMainThreadOpensTicksAndDrawsTheEditor)
{
  // Every stored value differs between the two, so that each restore stores them all anew.
  const StoredEditor stored[] = {{"Quiet", 900, 500, 1.0, 0}, {"Loud", 1000, 600, 1.25, 1}};
  const ByteChunk states[] = {StateOf(stored[0]), StateOf(stored[1])};

  MeterEditor plug;
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int round = 0; !done; ++round)
      EXPECT_EQ(plug.ReadState(states[round % 2], 0), states[round % 2].Size());
    // The last restore is the second state's.
    EXPECT_EQ(plug.ReadState(states[1], 0), states[1].Size());
  });
  for (int round = 0; round < 8; ++round)
  {
    vtest::HeadlessGraphics& ui = plug.OpenAsStored();
    for (int tick = 0; tick < 3; ++tick)
    {
      plug.IdleTick();
      ui.DrawFrame();
    }
    plug.CloseWindow();
  }
  done = true;
  host.join();

  // No restore is lost on the way: the editor opens as the last one left it, and a tick after it
  // changes nothing.
  vtest::HeadlessGraphics& ui = plug.OpenAsStored();
  plug.IdleTick();
  ui.DrawFrame();
  EXPECT_EQ(ui.Width(), stored[1].width);
  EXPECT_EQ(ui.Height(), stored[1].height);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), static_cast<float>(stored[1].scale));
  EXPECT_EQ(std::string(PresetShown(plug)), std::string("Preset menu: ") + stored[1].preset);
}

TEST(HostRestores, WhileAnotherHostThreadListsThePresets)
{
  // Names of different lengths, so that a name read while the other replaces it shows a mix.
  const StoredEditor stored[] = {{"Quiet preset name", 900, 500, 1.0, 0}, {"Loud", 1000, 600, 1.25, 1}};
  const ByteChunk states[] = {StateOf(stored[0]), StateOf(stored[1])};

  MeterEditor plug;
  ASSERT_EQ(plug.ReadState(states[0], 0), states[0].Size());
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int round = 1; !done; ++round)
      EXPECT_EQ(plug.ReadState(states[round % 2], 0), states[round % 2].Size());
  });
  for (int round = 0; round < 200; ++round)
  {
    EXPECT_THAT(FirstFactoryPreset(plug), AnyOf(stored[0].preset, stored[1].preset));
    EXPECT_THAT(PresentPreset(plug), AnyOf(stored[0].preset, stored[1].preset));
  }
  done = true;
  host.join();
}
