// The screen without a window: the framebuffer in memory, typed lines read
// from a stream (standard input in the viewer), keys that come at once.
// Nothing drawn or written on it reaches standard output.  Nobody watches,
// so its clock is virtual: it stands still while the viewer draws and moves
// only when a wait asks it to, at once.
#pragma once

#include <cstdio>

#include "viewer/screen/framebuffer_screen.h"

namespace screen {

class HeadlessScreen : public FramebufferScreen {
 public:
  explicit HeadlessScreen(std::FILE* input) : input_(input) {}

  bool SetVideoMode(int mode) override;
  // One line of the input: the line feed and a carriage return before it
  // are dropped, at most maxBytes bytes are kept (cut at a character
  // boundary) and the rest of the line is skipped.  A last line without a
  // line feed counts.  Returns false at the end of the input, and at once
  // when there is no input stream.
  bool ReadLine(std::string& line, int maxBytes) override;
  bool ReadKey() override { return true; }
  std::int64_t Milliseconds() override { return clock_; }
  WaitEnd WaitUntil(std::int64_t endTime) override;

 private:
  std::FILE* input_;
  std::int64_t clock_ = 0;
};

}  // namespace screen
