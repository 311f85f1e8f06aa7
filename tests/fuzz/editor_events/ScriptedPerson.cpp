/*
 * Answers the editor's questions to the person from the script's bytes. Each answer reads one or
 * more bytes, and past the script's end every read gives zero: the first alert button, no path, no
 * colours, the first menu item (or none), and the empty text. Alerts, file panels and menus first
 * call Wait, so the run loop's timers may fire before the answer is read; colour picks and typing
 * do not. Chosen paths lie in the run's folder, which holds the "garbage" and "empty" files.
 */
#include "tests/fuzz/editor_events/ScriptedPerson.h"

#include "platform/AppKit/NSMenu.h"
#include "platform/AppKit/NSTextField.h"

#include <iterator>
#include <optional>
#include <vector>

namespace editor_events {
namespace {

// Texts worth typing beside random ones: numbers too large, too small or not numbers at all,
// characters that are no text, and lone halves of a surrogate pair.
const std::u16string kTypedTexts[] = {u"",
                                      u"\r",
                                      u"0\r",
                                      u"-0\r",
                                      u"1e308\r",
                                      u"-1e308\r",
                                      u"99999999999999999999999999\r",
                                      u"nan\r",
                                      u"inf\r",
                                      u"+-.kK\r",
                                      u"0.000001\r",
                                      u"\xD800\r",
                                      u"\xDFFF",
                                      u"12345678901234567890123456789012345678901234567890\r",
                                      u"\t",
                                      u"\x1b",
                                      u"\x7f\x7f\x7f\r",
                                      u"\x08\r",
                                      u"3000\r",
                                      u"-23\r"};

// Every item of a menu and of its sub-menus, in order.
void CollectItems(NSMenu& menu, std::vector<NSMenuItem*>& items)
{
  // Depth first, so each sub-menu's items follow the item that opens it, and one index covers
  // every level.
  for (NSInteger i = 0; i < menu.numberOfItems(); ++i)
  {
    NSMenuItem* item = menu.itemAtIndex(i);
    items.push_back(item);
    if (item->submenu())
      CollectItems(*item->submenu(), items);
  }
}

}  // namespace

platform::AlertButton ScriptedPerson::PressAlertButton(const platform::AlertQuestion&)
{
  Wait();
  // Byte 7, for example, gives button 1.
  return platform::AlertButton(mScript.Byte() % 3);
}

std::optional<std::string> ScriptedPerson::ChoosePath(const platform::FileQuestion& question)
{
  Wait();
  switch (mScript.Byte() % 8)
  {
    case 0: return std::nullopt;
    // With allowed types {"xml"}, this gives folder/garbage.xml.
    case 1: return mFolder + "/garbage" + (question.allowedFileTypes.empty() ? "" : "." + question.allowedFileTypes[0]);
    case 2: return mFolder + "/empty";
    case 3: return mFolder;
    case 4: return mFolder + "/no such folder/file";
    case 5: return mFolder + "/" + std::string(5000, 'n');
    case 6: return mFolder + "/line\nbreak \xff\xfe";
    default:
      // A second byte picks one of four names: byte 6 gives "chosen2", then the question's file
      // name.
      return mFolder + "/chosen" + std::to_string(mScript.Byte() % 4) + (question.file.empty() ? "" : question.file);
  }
}

std::vector<NSColor> ScriptedPerson::PickColors(const NSColor&)
{
  const uint8_t kind = mScript.Byte();
  // The count is kind % 4, so 0 to 3 colours; with bit 4 of kind set, each component spans -0.5 to
  // 1.5 (byte 255 gives 1.5).
  std::vector<NSColor> colours(kind % 4, NSColor::colorWithDeviceRed(0, 0, 0, 1));
  const auto component = [&] { return kind & 4 ? mScript.Fraction() * 2.0 - 0.5 : mScript.Fraction(); };
  for (NSColor& colour : colours)
    colour = NSColor::colorWithDeviceRed(component(), component(), component(), component());
  return colours;
}

NSMenuItem* ScriptedPerson::ChooseMenuItem(NSMenu& menu)
{
  Wait();
  std::vector<NSMenuItem*> items;
  CollectItems(menu, items);
  // One choice past the items dismisses the menu: with 5 items, byte 5 or 11 gives nullptr.
  const size_t choice = mScript.Byte() % (items.size() + 1);
  return choice < items.size() ? items[choice] : nullptr;
}

std::u16string ScriptedPerson::TypeIntoField(const NSTextField&)
{
  const uint8_t kind = mScript.Byte();
  // Kind 6 picks the fourth text, "-0" and a return.
  if (kind % 2 == 0)
    return kTypedTexts[(kind / 2) % std::size(kTypedTexts)];
  // Odd kinds type 0 to 39 units, each from two bytes, so any UTF-16 unit can appear.
  std::u16string typed(mScript.Byte() % 40, u' ');
  for (char16_t& unit : typed)
    unit = mScript.Word();
  if (kind & 2)
    typed += u'\r';
  return typed;
}

void ScriptedPerson::Wait()
{
  // With no callback set, waiting does nothing.
  if (mWhileModal)
    mWhileModal();
}

}  // namespace editor_events
