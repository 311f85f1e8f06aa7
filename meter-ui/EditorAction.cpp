/*
 * Shows a failure alert that names what could not be done and gives the path on its own line.
 */
#include "meter-ui/EditorAction.h"

#include "framework/WDLString.h"

#include <cstring>

void TellFailure(iplug::igraphics::IGraphics& ui, const char* caption, const char* what, const char* done,
                 const char* path)
{
  WDL_String text;
  // The 64 spare characters cover the fixed text and the terminator; for example, lengths of 15, 6
  // and 40 give a 125-character limit.
  text.SetFormatted(static_cast<int>(std::strlen(what) + std::strlen(done) + std::strlen(path)) + 64,
                    "%s could not be %s:\n%s", what, done, path);
  ui.ShowAlert(text.Get(), caption, 0, nullptr);
}
