// The screen back ends, created by the run sequence before step 6.  None of
// them touches the window system or the screen until SetVideoMode.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "viewer/screen/screen.h"

namespace screen {

// No window: the framebuffer lives in memory only.  Lines are read from
// input (end of input ends the console as Quit does), the key wait returns
// at once, and nothing drawn or written on the screen reaches standard
// output.
std::unique_ptr<Screen> CreateHeadlessScreen(std::FILE* input);

// A real window titled with title, showing the framebuffer scaled by scale
// (0: the largest integer that fits the desktop).  Setting a mode fails
// when no display can be opened, with the reason on standard error signed
// with program.
std::unique_ptr<Screen> CreateWindowScreen(const std::string& title, int scale, const std::string& program);

// No window can be larger than this on a side: the coordinates a window
// system takes.
constexpr int kLargestWindowSide = 32767;

// The largest scale at which the window of every mode can exist: every
// mode is 640 pixels wide, which binds before the height does.
constexpr int kLargestWindowScale = kLargestWindowSide / 640;

}  // namespace screen
