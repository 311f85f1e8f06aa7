/*
 * Turns X key symbols and modifier state into the keyboard layer's terms. HardwareKeyCode looks a
 * symbol up in a fixed table, built on first call, and gives kUnlistedKey for any symbol the table
 * lacks. KeyCharacters tries code-point ranges first and single symbols after. NumLockMask reads
 * the display's modifier mapping to find the bit Num Lock sets. Modifiers maps an X state mask to
 * the layer's flags.
 */
#include <map>

// Last: they bring Xlib, whose macros (Bool, Status, None...) would rename what follows them.
#include "host/X11Keyboard.h"
#include <X11/keysym.h>

namespace host {

unsigned short HardwareKeyCode(KeySym symbol)
{
  // Several symbols share a code: the keypad's Num Lock-off symbols share the codes of the cursor
  // keys they stand for, and Help shares Insert's.
  static const std::map<KeySym, unsigned short> kCodes = {
    {XK_Return, 36},   {XK_Tab, 48},        {XK_ISO_Left_Tab, 48}, {XK_space, 49},       {XK_BackSpace, 51},
    {XK_Escape, 53},   {XK_KP_Decimal, 65}, {XK_KP_Delete, 117},   {XK_KP_Multiply, 67}, {XK_KP_Add, 69},
    {XK_Num_Lock, 71}, {XK_KP_Divide, 75},  {XK_KP_Enter, 76},     {XK_KP_Subtract, 78}, {XK_KP_Equal, 81},
    {XK_KP_0, 82},     {XK_KP_Insert, 114}, {XK_KP_1, 83},         {XK_KP_End, 119},     {XK_KP_2, 84},
    {XK_KP_Down, 125}, {XK_KP_3, 85},       {XK_KP_Next, 121},     {XK_KP_4, 86},        {XK_KP_Left, 123},
    {XK_KP_5, 87},     {XK_KP_6, 88},       {XK_KP_Right, 124},    {XK_KP_7, 89},        {XK_KP_Home, 115},
    {XK_KP_8, 91},     {XK_KP_Up, 126},     {XK_KP_9, 92},         {XK_KP_Prior, 116},   {XK_F5, 96},
    {XK_F6, 97},       {XK_F7, 98},         {XK_F3, 99},           {XK_F8, 100},         {XK_F9, 101},
    {XK_F11, 103},     {XK_F13, 105},       {XK_F16, 106},         {XK_F14, 107},        {XK_F10, 109},
    {XK_F12, 111},     {XK_F15, 113},       {XK_Insert, 114},      {XK_Help, 114},       {XK_Home, 115},
    {XK_Prior, 116},   {XK_Delete, 117},    {XK_F4, 118},          {XK_End, 119},        {XK_F2, 120},
    {XK_Next, 121},    {XK_F1, 122},        {XK_Left, 123},        {XK_Right, 124},      {XK_Down, 125},
    {XK_Up, 126},
  };
  const auto found = kCodes.find(symbol);
  return found == kCodes.end() ? kUnlistedKey : found->second;
}

std::u16string KeyCharacters(KeySym symbol)
{
  if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF))
    return std::u16string(1, char16_t(symbol));  // Latin-1 symbols are their code points
  // Unicode key symbols are 0x01000000 plus the code point, so 0x010020AC gives U+20AC; only code
  // points from U+0100 through U+FFFF are taken here.
  if (symbol >= 0x01000100 && symbol <= 0x0100FFFF)
    return std::u16string(1, char16_t(symbol - 0x01000000));  // the rest of the first plane
  if (symbol >= XK_KP_0 && symbol <= XK_KP_9)
    return std::u16string(1, char16_t(u'0' + (symbol - XK_KP_0)));
  // The function-key symbols run in order, so XK_F3 gives NSF1FunctionKey + 2.
  if (symbol >= XK_F1 && symbol <= XK_F24)
    return std::u16string(1, char16_t(NSF1FunctionKey + (symbol - XK_F1)));
  switch (symbol)
  {
    case XK_Return: return u"\r";
    // Keypad Enter types 0x03, which sets it apart from Return's carriage return.
    case XK_KP_Enter: return u"\x03";
    case XK_Tab: return u"\t";
    case XK_ISO_Left_Tab: return std::u16string(1, NSBackTabCharacter);
    case XK_BackSpace: return u"\x7F";
    case XK_Escape: return u"\x1B";
    case XK_KP_Decimal: return u".";
    case XK_KP_Multiply: return u"*";
    case XK_KP_Add: return u"+";
    case XK_KP_Subtract: return u"-";
    case XK_KP_Divide: return u"/";
    case XK_KP_Equal: return u"=";
    case XK_Up: return std::u16string(1, NSUpArrowFunctionKey);
    case XK_Down: return std::u16string(1, NSDownArrowFunctionKey);
    case XK_Left: return std::u16string(1, NSLeftArrowFunctionKey);
    case XK_Right: return std::u16string(1, NSRightArrowFunctionKey);
    default: return {};
  }
}

unsigned NumLockMask(Display* display)
{
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map)
    return 0;
  // A display with no Num Lock key gives 0 here, which stops the loop at once and leaves the mask
  // 0.
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  unsigned mask = 0;
  // The map holds eight rows of max_keypermod key codes, row i for modifier bit i; the first row
  // holding Num Lock decides, so Num Lock in row 4 gives 1 << 4, Mod2Mask.
  for (int modifier = 0; modifier < 8 && numLock && !mask; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
        mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

NSEventModifierFlags Modifiers(unsigned state)
{
  NSUInteger flags = 0;
  if (state & ShiftMask)
    flags |= NSEventModifierFlagShift;
  if (state & LockMask)
    flags |= NSEventModifierFlagCapsLock;
  if (state & ControlMask)
    flags |= NSEventModifierFlagControl;
  // Mod1 stands for Option and Mod4 for Command; Mod2, Mod3 and Mod5 add no flag.
  if (state & Mod1Mask)
    flags |= NSEventModifierFlagOption;
  if (state & Mod4Mask)
    flags |= NSEventModifierFlagCommand;
  return NSEventModifierFlags(flags);
}

}  // namespace host
