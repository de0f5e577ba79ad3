// The drawing, text, image and recording operations of the screen
// interface, done on a software framebuffer; the back ends add how a mode
// is entered, how lines and keys are read, and how time passes.
#pragma once

#include "viewer/screen/framebuffer.h"
#include "viewer/screen/gif_recorder.h"
#include "viewer/screen/screen.h"

namespace screen {

class FramebufferScreen : public Screen {
 public:
  FramebufferScreen() = default;
  ~FramebufferScreen() override;
  FramebufferScreen(const FramebufferScreen&) = delete;
  FramebufferScreen& operator=(const FramebufferScreen&) = delete;

  void SetColor(int colour) override;
  int GetColor() const override;
  void PutPixel(int x, int y) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int x1, int y1, int x2, int y2, bool filled) override;
  void SetViewport(int x1, int y1, int x2, int y2) override;
  void SetTextPosition(int row, int column) override;
  void SetTextColor(int colour) override;
  void OutText(std::string_view text) override;
  // Standard output on the graphics screen is written in the mode's highest
  // colour (white), whatever the text colour is.
  void WriteLine(std::string_view text) override;
  bool SaveImage(common::AtomicOutput& out) override;
  // The animation of what the framebuffer shows, on the back end's clock.
  bool StartRecording(common::AtomicOutput& out) override;
  void RecordFrame(FrameKind kind) override;
  bool FinishRecording() override;

  const Framebuffer& Pixels() const { return fb_; }

 protected:
  // Sets a graphics mode or leaves graphics for kStartupMode; false when
  // the mode is not one we have.
  bool SetFramebufferMode(int mode);
  // Shows a typed line as the system echoes it: at the text cursor in the
  // text colour, after which the cursor stands at the start of the next row.
  void EchoTypedLine(std::string_view line);

  Framebuffer fb_;

 private:
  GifRecording recording_;
};

}  // namespace screen
