/*
 * Screen calls become free-function calls on two shared objects, the framebuffer fb_ and the
 * recording recording_. Drawing and text calls change the first; RecordFrame passes its pixels and
 * touched area to the second, stamped with the back end's clock. StartRecording has to come before
 * the frames and FinishRecording after them.
 */
#include "viewer/screen/framebuffer_screen.h"

#include "viewer/screen/png_writer.h"

namespace screen {

FramebufferScreen::~FramebufferScreen() { StopGifRecording(recording_); }

void FramebufferScreen::SetColor(int colour) { SetDrawColour(fb_, colour); }

int FramebufferScreen::GetColor() const { return fb_.DrawColour; }

void FramebufferScreen::PutPixel(int x, int y) { DrawPixel(fb_, x, y); }

void FramebufferScreen::MoveTo(int x, int y) { MovePen(fb_, x, y); }

void FramebufferScreen::LineTo(int x, int y) { DrawLineTo(fb_, x, y); }

void FramebufferScreen::Rectangle(int x1, int y1, int x2, int y2, bool filled) {
  DrawRectangle(fb_, x1, y1, x2, y2, filled);
}

void FramebufferScreen::SetViewport(int x1, int y1, int x2, int y2) { SetClipViewport(fb_, x1, y1, x2, y2); }

void FramebufferScreen::SetTextPosition(int row, int column) { SetTextCursor(fb_, row, column); }

void FramebufferScreen::SetTextColor(int colour) { SetTextColour(fb_, colour); }

void FramebufferScreen::OutText(std::string_view text) { DrawText(fb_, text, fb_.TextColour); }

void FramebufferScreen::WriteLine(std::string_view text) {
  DrawText(fb_, text, fb_.HighestColour);
  DrawText(fb_, "\n", fb_.HighestColour);
}

// The checks run left to right, so WritePng is called only in a graphics mode with pixels present.
bool FramebufferScreen::SaveImage(common::AtomicOutput& out) {
  return fb_.Mode >= 0 && !fb_.Pixels.empty() && WritePng(out, fb_);
}

bool FramebufferScreen::StartRecording(common::AtomicOutput& out) {
  std::FILE* stream = common::OutputStream(out);
  // A null stream is refused first, which leaves a recording already under way untouched.
  return stream != nullptr && StartGifRecording(recording_, stream);
}

void FramebufferScreen::RecordFrame(FrameKind kind) {
  if (fb_.Mode < 0) return;
  RecordGifFrame(recording_, IndexedPicture{fb_.Width, fb_.Height, fb_.HighestColour, fb_.Pixels.data(), fb_.Touched},
                 Milliseconds(), kind == kPlayedFrame);
  // The recorder compares pixels only inside the touched area, so it restarts empty once the
  // picture has been handed over. Clearing it earlier would hide changes from the recorder.
  fb_.Touched = PictureArea{};
}

bool FramebufferScreen::FinishRecording() { return FinishGifRecording(recording_); }

bool FramebufferScreen::SetFramebufferMode(int mode) {
  if (mode == kStartupMode) {
    LeaveVideoMode(fb_);
    return true;
  }
  return EnterVideoMode(fb_, mode);
}

void FramebufferScreen::EchoTypedLine(std::string_view line) {
  DrawText(fb_, line, fb_.TextColour);
  DrawText(fb_, "\n", fb_.TextColour);
}

}  // namespace screen
