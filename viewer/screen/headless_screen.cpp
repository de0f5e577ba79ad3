#include "viewer/screen/headless_screen.h"

#include <algorithm>

#include "common/line_input.h"
#include "common/utf8.h"
#include "viewer/screen/backends.h"

namespace screen {

bool HeadlessScreen::SetVideoMode(int mode) { return SetFramebufferMode(mode); }

bool HeadlessScreen::ReadLine(std::string& line, int maxBytes) {
  // Keep one byte beyond the limit: it may be the carriage return that ends
  // a line of exactly maxBytes bytes, or the byte that shows where to cut.
  std::size_t keep = maxBytes < 0 ? 1 : static_cast<std::size_t>(maxBytes) + 1;
  std::string kept;
  if (input_ == nullptr || !common::ReadKeptLine(input_, kept, keep)) return false;
  kept.resize(common::Utf8CutPoint(kept, maxBytes < 0 ? 0 : static_cast<std::size_t>(maxBytes)));
  line = kept;
  EchoTypedLine(line);
  return true;
}

WaitEnd HeadlessScreen::WaitUntil(std::int64_t endTime) {
  clock_ = std::max(clock_, endTime);
  return kWaitEnded;
}

std::unique_ptr<Screen> CreateHeadlessScreen(std::FILE* input) { return std::make_unique<HeadlessScreen>(input); }

}  // namespace screen
