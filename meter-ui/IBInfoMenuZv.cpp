/*
 * A bitmap button that rebuilds a popup menu from its constructor settings on every mouse down and
 * then opens it. BuildMenu records where each item kind landed, which positions hold the extra
 * items, and which submenu object belongs to each parameter. PopupMenuChosen later matches the
 * chosen menu and position against those records. Plain items fire editor actions, open links or
 * flip on/off parameters. Host-parameter submenus go through SetParam, while UI-only submenus set
 * their parameter object directly and then fire the id at base plus the parameter's index. An id
 * or parameter of -1 leaves its item out.
 */
#include "meter-ui/IBInfoMenuZv.h"

#include "framework/IPlugParameter.h"
#include "graphics/IGraphics.h"
#include "meter-plugin/Vantorelix.h"
#include "meter-ui/EditorAction.h"

#include <algorithm>
#include <cmath>

using namespace iplug::igraphics;
using MenuItem = IPopupMenu::Item;

namespace {

// Places the control at x, y, sized to one frame of the bitmap rather than the whole strip.
IRECT BoundsAt(float x, float y, const IBitmap& bitmap)
{
  const IRECT frame = IBitmapBase::FrameSize(bitmap);
  return IRECT(x, y, x + frame.W(), y + frame.H());
}

}  // namespace

IBInfoMenuZv::IBInfoMenuZv(Vantorelix* plug, float x, float y, const IBitmap& bitmap, int aboutId, int updateCheckId,
                           const WDL_String* dataFolder, const char* changelogLink, int tooltipsParam,
                           int autoUpdateParam, int guiParam, int resetSizeId, int resetScaleId, int minimumScaleId,
                           const std::vector<int>& menuParams, const std::vector<int>& extraItemIds,
                           const std::vector<std::string>& extraItemTexts,
                           const std::vector<iplug::IParam*>& uiOnlyParams, int uiOnlyIdBase)
: IControl(BoundsAt(x, y, bitmap), -1, nullptr),
  IBitmapBase(bitmap, this),
  mChangelogLink(changelogLink ? changelogLink : ""),
  mDataFolder(dataFolder ? dataFolder->Get() : ""),
  mPlug(plug),
  mAboutId(aboutId),
  mUpdateCheckId(updateCheckId),
  mTooltipsParam(tooltipsParam),
  mAutoUpdateParam(autoUpdateParam),
  mGuiParam(guiParam),
  mResetSizeId(resetSizeId),
  mResetScaleId(resetScaleId),
  mMinimumScaleId(minimumScaleId),
  mMenuParams(menuParams),
  mExtraItemIds(extraItemIds),
  mExtraItemTexts(extraItemTexts),
  mUIOnlyParams(uiOnlyParams),
  mUIOnlyIdBase(uiOnlyIdBase)
{
  // A kind that is never added keeps -1, which no chosen position can match, because ChooseItem
  // drops any position below 0.
  std::fill(std::begin(mItemPositions), std::end(mItemPositions), -1);
}

// Gives an empty string when the site constant is empty.
std::string IBInfoMenuZv::ChangelogLink()
{
  const std::string site = VANTORELIX_PRODUCT_SITE;
  return site.empty() ? std::string() : site + "/products/vantoreli#Changelog";
}

std::string IBInfoMenuZv::ManualPath()
{
  WDL_String path;
  path.SetFormatted(4096, "/Users/Shared/Documents/%s/%s%s", "Vantorelix", "Vantorelix", " manual.pdf");
  return path.Get();
}

// Gives the index of the item just appended; the title and separators take positions too, so these
// indices are not counted in kinds.
int IBInfoMenuZv::Add(const char* text, int flags)
{
  mMenu.AddItem(text, IPopupMenu::kAppend, flags);
  return mMenu.NItems() - 1;
}

bool IBInfoMenuZv::ParamIsOn(int paramIdx) const
{
  const iplug::IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  // The value is truncated before comparing, so 0.7 counts as off and only values from 1 up to
  // just under 2 count as on.
  return param && static_cast<int>(param->Value()) == 1;
}

// The submenu holds one item per display text, and item v stands for value v, which lets a chosen
// index be used directly as a value.
IPopupMenu* IBInfoMenuZv::AddParamMenu(const iplug::IParam& param, bool checkCurrent)
{
  auto* sub = new IPopupMenu("");
  const int current = static_cast<int>(param.Value());
  for (int v = 0; v < param.DisplayTextCount(); ++v)
  {
    WDL_String text;
    param.FormatDisplay(v, false, text);
    sub->AddItem(text.Get(), IPopupMenu::kAppend,
                 checkCurrent && v == current ? MenuItem::kChecked : MenuItem::kNoFlags);
  }
  mMenu.AddItem(param.GetName(), sub);
  return sub;
}

void IBInfoMenuZv::BuildMenu()
{
  // All records are cleared first, because the submenu pointers and positions from the last
  // opening no longer describe the new menu.
  mMenu.ClearItems();
  mMenu.SetPrefix(0);
  mMenu.SetMultiCheck(false);
  std::fill(std::begin(mItemPositions), std::end(mItemPositions), -1);
  mGuiParamMenu = nullptr;
  mMenuParamMenus.clear();
  mMenuParamIndices.clear();
  mUIOnlyMenus.clear();
  mUIOnlyIds.clear();
  mExtraItemPositions.clear();

  Add(">> Plugin menu <<", MenuItem::kTitle);
  AddSeparator();
  mItemPositions[kAbout] = Add("About ...");
  AddSeparator();
  mItemPositions[kOpenManual] = Add("Open manual ...");
  mItemPositions[kChangelog] = Add("Changelog ...");
  if (mUpdateCheckId != -1)
    mItemPositions[kCheckForUpdate] = Add("Check for update ...");
  if (mAutoUpdateParam != -1)
    mItemPositions[kAutoUpdate] = Add("Check for updates automatically",
                                      ParamIsOn(mAutoUpdateParam) ? MenuItem::kChecked : MenuItem::kNoFlags);
  AddSeparator();
  mItemPositions[kOpenDataFolder] = Add("Open data folder ...");
  if (mTooltipsParam != -1)
  {
    AddSeparator();
    mItemPositions[kTooltips] = Add("Tooltips", ParamIsOn(mTooltipsParam) ? MenuItem::kChecked : MenuItem::kNoFlags);
  }
  // The GUI submenu appears only when the id is set, a plug-in is known and it has that parameter.
  if (const iplug::IParam* param = mGuiParam != -1 && mPlug ? mPlug->GetParam(mGuiParam) : nullptr)
  {
    AddSeparator();
    mGuiParamMenu = AddParamMenu(*param, true);
  }
  if (mResetSizeId != -1)
  {
    AddSeparator();
    mItemPositions[kResetSize] = Add("Reset GUI size");
  }
  if (mResetScaleId != -1)
  {
    AddSeparator();
    mItemPositions[kResetScale] = Add("Reset GUI scale");
  }
  if (mMinimumScaleId != -1)
    mItemPositions[kMinimumScale] = Add("Set min GUI scale");
  if (!mMenuParams.empty())
  {
    AddSeparator();
    for (int paramIdx : mMenuParams)
      if (const iplug::IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr)
      {
        mMenuParamMenus.push_back(AddParamMenu(*param, true));
        mMenuParamIndices.push_back(paramIdx);
      }
  }
  if (!mUIOnlyParams.empty())
  {
    AddSeparator();
    for (size_t i = 0; i < mUIOnlyParams.size(); ++i)
      if (mUIOnlyParams[i])
      {
        mUIOnlyMenus.push_back(AddParamMenu(*mUIOnlyParams[i], false));
        mUIOnlyIds.push_back(mUIOnlyIdBase + static_cast<int>(i));
      }
  }
  if (!mExtraItemTexts.empty())
  {
    AddSeparator();
    for (const std::string& text : mExtraItemTexts)
      mExtraItemPositions.push_back(Add(text.c_str()));
  }
  if (IGraphics* ui = GetUI())
    ui->OpenMenu(this, mMenu, mRECT, 0);
}

void IBInfoMenuZv::PopupMenuChosen(IPopupMenu* menu, int)
{
  // Resets the button's value and redraws it whether or not anything was chosen.
  SetValue(0.0);
  SetDirty(true, -1);
  if (!menu)
    return;  // dismissed
  const int chosen = menu->GetChosenItemIdx();
  // Control goes by which menu object was chosen from: the main menu is handled by position, and
  // each submenu stands for one parameter.
  if (menu == &mMenu)
  {
    ChooseItem(chosen);
    return;
  }
  if (menu == mGuiParamMenu)
  {
    SetParamFromSubmenu(mGuiParam, chosen);
    return;
  }
  for (size_t k = 0; k < mMenuParamMenus.size(); ++k)
    if (menu == mMenuParamMenus[k])
    {
      if (chosen >= 0)
        SetParamFromSubmenu(mMenuParamIndices[k], chosen);
      return;
    }
  for (size_t k = 0; k < mUIOnlyMenus.size(); ++k)
    if (menu == mUIOnlyMenus[k])
    {
      const int id = mUIOnlyIds[k];
      if (id >= 0 && chosen >= 0)
      {
        // Sets the parameter object itself, not through the host, then fires the id so the
        // plug-in's change hook can react.
        mUIOnlyParams[static_cast<size_t>(id - mUIOnlyIdBase)]->Set(chosen);
        FireEditorAction(*this, id);
      }
      return;
    }
}

// Extra items are checked before the fixed kinds, because their positions are kept in a list of
// their own.
void IBInfoMenuZv::ChooseItem(int position)
{
  if (position < 0)
    return;
  IGraphics* ui = GetUI();
  for (size_t k = 0; k < mExtraItemPositions.size(); ++k)
    if (position == mExtraItemPositions[k])
    {
      // An extra item without a matching id fires -1, which FireEditorAction ignores.
      FireEditorAction(*this, mExtraItemIds.size() > k ? mExtraItemIds[k] : -1);
      return;
    }
  const int* found = std::find(std::begin(mItemPositions), std::end(mItemPositions), position);
  // The index found in mItemPositions is the item kind; a position that is not found maps to
  // kItemCount and falls to the default case.
  switch (found == std::end(mItemPositions) ? kItemCount : static_cast<int>(found - std::begin(mItemPositions)))
  {
    case kAbout: FireEditorAction(*this, mAboutId); break;
    case kCheckForUpdate: FireEditorAction(*this, mUpdateCheckId); break;
    case kOpenManual:
      // The manual lies in the shared documents folder; the data folder only has to be known.
      if (ui && mDataFolder.GetLength())
        ui->OpenWebLink(ManualPath().c_str());
      break;
    case kChangelog:
      if (ui && mChangelogLink.GetLength())
        ui->OpenWebLink(mChangelogLink.Get());
      break;
    case kOpenDataFolder:
      if (ui && mDataFolder.GetLength())
      {
        WDL_String folder;
        folder.SetFormatted(4096, "%s", mDataFolder.Get());
        // Where nothing opens folders, the person would otherwise wait for a window that never comes.
        if (!ui->OpenWebLink(folder.Get()))
          TellFailure(*ui, "Open data folder", "The data folder", "opened", folder.Get());
      }
      break;
    // Flips the parameter: 1 when it is currently off, 0 when it is on.
    case kTooltips: SetParamFromMenu(mTooltipsParam, ParamIsOn(mTooltipsParam) ? 0.0 : 1.0); break;
    case kAutoUpdate: SetParamFromMenu(mAutoUpdateParam, ParamIsOn(mAutoUpdateParam) ? 0.0 : 1.0); break;
    case kResetSize: FireEditorAction(*this, mResetSizeId); break;
    case kResetScale: FireEditorAction(*this, mResetScaleId); break;
    case kMinimumScale: FireEditorAction(*this, mMinimumScaleId); break;
    default: break;  // the title or a separator
  }
}

void IBInfoMenuZv::SetParamFromSubmenu(int paramIdx, int index)
{
  const iplug::IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  // Choosing the value the parameter already holds changes nothing, and the host is not told.
  if (!param || static_cast<int>(param->Value()) == index)
    return;
  SetParam(paramIdx, index);
}

void IBInfoMenuZv::SetParamFromMenu(int paramIdx, double value)
{
  const iplug::IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  if (!param || param->Value() == value)
    return;
  SetParam(paramIdx, value);
}

// Through the plug-in's normal road: controls bound to the parameter follow, the host is told and
// the plug-in's change handler runs.
void IBInfoMenuZv::SetParam(int paramIdx, double value)
{
  // Callers check first that mPlug and the parameter exist, since there is no check here.
  iplug::IParam* param = mPlug->GetParam(paramIdx);
  param->Set(value);
  // The value is read back so that editor and host receive what the parameter stored, which need
  // not be the requested value.
  const double stored = param->Value();
  if (iplug::igraphics::IGEditorDelegate* dlg = GetDelegate())
  {
    dlg->DeliverValueToEditor(paramIdx, stored, false);
    dlg->SetValueFromEditor(paramIdx, std::clamp(param->ToNormalised(stored), 0.0, 1.0), true);
  }
}

void IBInfoMenuZv::Draw(IGraphics& g)
{
  const IRECT frame = FrameSize(mBitmap);
  const float cx = mRECT.MW(), cy = mRECT.MH();
  // Centres one bitmap frame in the bounds, using frame 2 while the pointer is over the control
  // and frame 1 otherwise.
  g.DrawBitmapFrame(mBitmap, IRECT(cx - frame.W() / 2, cy - frame.H() / 2, cx + frame.W() / 2, cy + frame.H() / 2),
                    mOver ? 2 : 1, &mBlend);
}

void IBInfoMenuZv::OnMouseDown(float, float, const IMouseMod&)
{
  SetDirty(false, -1);
  // The menu is rebuilt on every click, so checkmarks show the parameters' values at that moment.
  BuildMenu();
}

void IBInfoMenuZv::OnMouseUp(float, float, const IMouseMod&)
{
  SetDirty(false, -1);
}

void IBInfoMenuZv::OnMouseOver(float, float, const IMouseMod&)
{
  // Hover only changes the frame that Draw picks, so only a redraw is needed.
  mOver = true;
  SetDirty(false, -1);
}

void IBInfoMenuZv::OnMouseOut()
{
  mOver = false;
  SetDirty(false, -1);
}
