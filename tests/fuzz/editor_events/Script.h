#pragma once
// The script a run plays: the input read from the front, the actions its bytes choose, and the
// points of the editor where its controls are.

#include "platform/Foundation/NSGeometry.h"

#include <cstddef>
#include <cstdint>

namespace editor_events {

// Reads the input from the front; past its end every read gives zero.
class Script
{
public:
  Script(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  bool Done() const { return mAt >= mSize; }
  size_t Position() const { return mAt; }
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
  // 0 to 1.
  double Fraction() { return Byte() / 255.0; }

private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

// What the script's bytes mean; the seeds are written with the same names.
enum Action : uint8_t {
  kClick,
  kPress,
  kRelease,
  kDrag,
  kMove,
  kWheel,
  kDoubleClick,
  kRightClick,
  kKey,
  kPointerLeaves,
  kCornerResize,
  kHostResize,
  kScreenScale,
  kAppearance,
  kTick,
  kAnswerPending,
  kAudio,
  kReopen,
  kHostParameter,
  kPreset,
  kStateRoundTrip,
  kDrop,
  kFocus,
  kSecondView,
  kClipboard,
  kHostReset,
  kActionCount
};

// Points of the editor's layout (832 by 446 at scale 1) where its controls are: the top bar (its
// plug-in menu at the left, its preset menu at the right), the items of those menus once open,
// the read-out boxes and the row below them, the setup page's value boxes and tabs, the graph's
// buttons and areas, the meters, the corner resizer, and the colour and export pages' buttons.
constexpr NSPoint kHotSpots[] = {
  // the top bar
  {70, 23},
  {170, 23},
  {205, 23},
  {240, 23},
  {281, 23},
  {323, 23},
  {371, 29},
  {432, 23},
  {465, 23},
  {670, 23},
  // the read-out boxes and the row below them
  {85, 108},
  {218, 108},
  {85, 210},
  {218, 210},
  {85, 312},
  {218, 312},
  {35, 97},
  {35, 199},
  {22, 408},
  {56, 408},
  {88, 408},
  {130, 408},
  {205, 408},
  {250, 408},
  // the setup page's tabs, their dots and their names
  {343, 384},
  {407, 384},
  {471, 384},
  {535, 384},
  {599, 384},
  {663, 384},
  {727, 384},
  {375, 384},
  {440, 384},
  {500, 384},
  {570, 384},
  {635, 384},
  {695, 384},
  {750, 384},
  // the setup page's value boxes
  {380, 131},
  {460, 131},
  {540, 131},
  {620, 131},
  {380, 219},
  {460, 219},
  {540, 219},
  {620, 219},
  {380, 307},
  {460, 307},
  {540, 307},
  {620, 307},
  {700, 307},
  // the graph's buttons, its areas and the meters
  {377, 65},
  {471, 65},
  {516, 65},
  {628, 65},
  {672, 65},
  {732, 65},
  {812, 89},
  {812, 113},
  {812, 137},
  {812, 161},
  {812, 185},
  {812, 209},
  {812, 233},
  {812, 257},
  {812, 281},
  {812, 305},
  {812, 329},
  {812, 353},
  {812, 410},
  {600, 250},
  {380, 250},
  {600, 408},
  {400, 250},
  {560, 250},
  // the corner resizer
  {829, 443},
  // the items of the open plug-in menu and preset menu
  {100, 48},
  {100, 68},
  {100, 88},
  {100, 104},
  {100, 120},
  {100, 136},
  {100, 156},
  {100, 176},
  {100, 196},
  {100, 216},
  {100, 232},
  {100, 252},
  {680, 48},
  {680, 68},
  {680, 84},
  {680, 104},
  {680, 120},
  {680, 140},
  {560, 140},
  {560, 160},
  {560, 180},
  {560, 200},
  // the meter colour page: loading, saving and resetting colours, the swatches and the bounds
  {434, 104},
  {476, 104},
  {518, 104},
  {634, 104},
  {676, 104},
  {718, 104},
  {496, 141},
  {496, 189},
  {496, 221},
  {496, 285},
  {696, 141},
  {416, 173},
  {416, 205},
  {496, 349},
  // the read-out colour page and the export page's switches
  {416, 125},
  {488, 125},
  {560, 125},
  {632, 125},
  {416, 317},
  {711, 125},
  {711, 157},
  {711, 189},
  {363, 181},
  {633, 281}};
constexpr size_t kHotSpotCount = sizeof kHotSpots / sizeof kHotSpots[0];

// Hot spots by what they are, as listed in kHotSpots.
enum Spot : uint8_t {
  kPluginMenu = 0,
  kGraphButton = 7,
  kSetupButton = 8,
  kPresetMenu = 9,
  kFirstReadout = 10,
  kFirstTab = 24,
  kFirstValueBox = 38,
  kFirstGraphButton = 51,
  kGraphArea = 70,
  kCorner = 75,
  kFirstPluginMenuItem = 76,
  kFirstPresetMenuItem = 88,
};

}  // namespace editor_events
