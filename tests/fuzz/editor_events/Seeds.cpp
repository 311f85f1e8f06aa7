#include "tests/fuzz/editor_events/Seeds.h"

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/editor_events/Script.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace editor_events {
namespace {

// A seed written as actions and their bytes.
class SeedWriter
{
public:
  explicit SeedWriter(uint8_t format) { mBytes.push_back(format); }
  SeedWriter& Bytes(std::initializer_list<uint8_t> bytes)
  {
    mBytes.insert(mBytes.end(), bytes);
    return *this;
  }
  // A click on hot spot n, without modifiers.
  SeedWriter& Click(uint8_t spot) { return Bytes({kClick, spot, 0, 0, 0xff}); }
  SeedWriter& DoubleClick(uint8_t spot) { return Bytes({kDoubleClick, spot, 0, 0, 0xff, 0}); }
  // A key typing a character of the ASCII range, without modifiers.
  SeedWriter& Key(uint8_t character)
  {
    return character == '\r' ? Bytes({kKey, 36, 3, '\r', 0, 0xff})
                             : Bytes({kKey, 0, 1, uint8_t(character - 0x20), 0xff});
  }
  SeedWriter& Tick(uint8_t ms) { return Bytes({kTick, ms}); }
  SeedWriter& Audio(uint8_t blocks) { return Bytes({kAudio, 1, 40, 1, uint8_t(blocks - 1), 0x00, 0x02, 1}); }
  void Write(const char* name) const
  {
    fuzz::Require(fuzz::WriteFile(fuzz::SeedFolder() + "/" + name, mBytes.data(), mBytes.size()));
  }

private:
  std::vector<uint8_t> mBytes;
};

}  // namespace

void WriteSeeds()
{
  // Each setup page, opened from its tab, with a value box double-clicked and a number typed.
  for (uint8_t first : {0, 4})
  {
    SeedWriter seed(1);
    seed.Audio(8).Tick(40).Click(kSetupButton).Tick(20);
    for (uint8_t page = first; page < first + 4 && page < 7; ++page)
    {
      seed.Click(uint8_t(kFirstTab + page)).Tick(20).DoubleClick(uint8_t(kFirstValueBox + 1 + page % 3));
      seed.Bytes({kAnswerPending, uint8_t(2 * (4 + page))}).Key(uint8_t('1' + page)).Key('\r').Tick(20);
    }
    seed.Write(("setup-pages-" + std::to_string(first)).c_str());
  }
  // The graph with audio flowing, its buttons, a drag across it and the wheel.
  SeedWriter graph(1);
  graph.Audio(16).Click(kGraphButton).Tick(40);
  for (uint8_t button = 0; button < 6; ++button)
    graph.Click(uint8_t(kFirstGraphButton + button)).Tick(20);
  graph.Bytes({kPress, kGraphArea, 0, 0, 0xff, kDrag, 1, kGraphArea, 100, 0, 0xff, kRelease, kGraphArea, 100, 0, 0xff});
  graph.Bytes({kWheel, kGraphArea, 0, 0, 0x10, 0xff}).Audio(16).Tick(60);
  graph.Write("graph");
  // The plug-in menu and the preset menu opened and items of each chosen; what they ask the
  // person (a file, an alert) is answered.
  for (uint8_t first = 1; first < 4; ++first)
  {
    SeedWriter menus(0);
    for (uint8_t item = first; item < 12; item = uint8_t(item + 3))
    {
      menus.Click(kPluginMenu).Tick(40).Click(uint8_t(kFirstPluginMenuItem + item)).Tick(40);
      if (item < 10)
        menus.Click(kPresetMenu).Tick(40).Click(uint8_t(kFirstPresetMenuItem + item)).Tick(40);
    }
    menus.Write(("menus-" + std::to_string(first)).c_str());
  }
  // A read-out box double-clicked and a text typed, a resize by the corner, then the editor
  // closed and opened again while audio plays.
  SeedWriter other(2);
  other.Audio(4).DoubleClick(kFirstReadout).Bytes({kAnswerPending, 1, 5, 'x', 0, 'y', 0}).Tick(20);
  other.Bytes({kSecondView, kSecondView}).Tick(20);
  other.Bytes({kCornerResize, 1, 0x00, 0x04, 0x00, 0x02}).Tick(30);
  other.Bytes({kReopen, 1}).Audio(4).Tick(40).Click(kCorner);
  other.Write("resize-reopen");
}

}  // namespace editor_events
