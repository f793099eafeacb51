// The screenshots of docs/: a window of the program as the Linux pictures
// show it, checked for what was not painted.
#pragma once

#include "Program.h"

namespace winapp {

// The window's client area and menu bar, into the current folder as `name`
// (PNG); a failure told for a picture of one colour, or with `statusBar` for
// a status bar without text.
void shoot(const Window &window, const char *name, bool statusBar = true);

} // namespace winapp
