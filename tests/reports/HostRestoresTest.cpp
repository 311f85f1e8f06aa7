// States a host restores on a thread of its own while the main thread opens, ticks and draws the
// editor: what the main thread builds, resizes, checks and draws from what a restore stores (the
// editor's geometry, the update-check option, the preset's name) it reads under the lock that the
// restore stores it under. ThreadSanitizer runs this suite.

#include "tests/layout/EditorFixture.h"

#include "meter-ui/IBPresetMenuZv.h"

#include <atomic>
#include <string>
#include <thread>

using namespace layout_test;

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
