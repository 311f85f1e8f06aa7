#pragma once

// Editor actions are ids above the host parameters that the plug-in handles in its
// parameter-changed hook; a control fires one without setting any parameter.

#include "framework/IGraphicsEditorDelegate.h"
#include "graphics/IControl.h"
#include "graphics/IGraphics.h"

// Nothing for an id below 0 (none) or a control not yet attached.
inline void FireEditorAction(const iplug::igraphics::IControl& control, int actionId)
{
  if (actionId >= 0 && control.GetDelegate())
    control.GetDelegate()->ParameterChanged(actionId, iplug::kEditor, -1);
}

// Tells the person in an alert under the caption that what lies at the path could not be done, as
// "<what> could not be <done>:" with the path on a line of its own.
void TellFailure(iplug::igraphics::IGraphics& ui, const char* caption, const char* what, const char* done,
                 const char* path);
