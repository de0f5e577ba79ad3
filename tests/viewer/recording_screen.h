// An in-memory screen for the viewer's tests, in the manner of a fake file
// system: it keeps the pixels of the mode as colour indices, with the
// drawing origin and the clip region of the graphics library, records
// every text write, every wait and every frame of the recording, hands out
// scripted input lines, keys and an Esc, and runs a clock that moves only
// when a wait moves it.  A recording is written as a real animation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "viewer/screen/gif_recorder.h"
#include "viewer/screen/screen.h"

namespace testing_support {

struct TextWrite {
  int Row;
  int Column;
  std::string Text;
  int Colour;
  bool WholeLine;  // written by WriteLine (true) or OutText (false)
};

class RecordingScreen : public screen::Screen {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kMaxHeight = 480;

  RecordingScreen() = default;
  ~RecordingScreen() override { screen::StopGifRecording(gif_); }
  RecordingScreen(const RecordingScreen&) = delete;
  RecordingScreen& operator=(const RecordingScreen&) = delete;

  // ---- Set up by a test ----
  std::deque<std::string> InputLines;  // ReadLine hands these out, then ends
  bool SetModeSucceeds = true;
  int KeysAvailable = 1000;            // ReadKey returns 0 once these are used up
  std::int64_t WaitsBeforeClose = -1;  // later waits find the window closed (-1: never)
  std::int64_t EscapeAtWait = 0;       // Esc cuts the wait of this number, counted from 1 (0: none)
  bool SaveSucceeds = true;
  std::function<void(RecordingScreen&)> OnWait;  // inspects the screen as a wait begins
  bool KeepFramePictures = false;                // keep the pixels of every recorded frame

  // ---- Recorded ----
  std::vector<int> Modes;  // every mode set, kStartupMode included
  int Mode = screen::kStartupMode;
  int Height = 0;
  int Highest = 0;
  std::vector<std::uint8_t> Pixels = std::vector<std::uint8_t>(kWidth * kMaxHeight, 0);
  std::vector<TextWrite> Texts;
  std::vector<std::pair<int, int>> ReadPositions;  // text position of each ReadLine
  int KeysRead = 0;
  struct Wait {
    std::int64_t From, To;  // the clock when the wait began, and the end asked for
  };
  std::vector<Wait> Waits;
  struct Frame {
    std::int64_t Time;
    screen::FrameKind Kind;
    std::vector<std::uint8_t> Pixels;  // the mode's rows, when KeepFramePictures is set
  };
  std::vector<Frame> Frames;  // every RecordFrame, recording or not
  std::int64_t Now = 0;
  int ImagesSaved = 0;
  int ModeWhenSaved = 0;

  int Pixel(int x, int y) const { return Pixels[y * kWidth + x]; }
  int LitPixels() const {
    return static_cast<int>(std::count_if(Pixels.begin(), Pixels.end(), [](std::uint8_t p) { return p != 0; }));
  }
  int TextRow() const { return row_; }
  int TextColumn() const { return column_; }
  int TextColour() const { return textColour_; }

  bool SetVideoMode(int mode) override {
    if (!SetModeSucceeds) return false;
    Modes.push_back(mode);
    Mode = mode;
    Height = mode == screen::kVgaMode ? 480 : (mode == screen::kStartupMode ? 0 : 200);
    Highest = mode == screen::kCgaMode ? 1 : 15;
    std::fill(Pixels.begin(), Pixels.end(), 0);
    originX_ = originY_ = 0;
    clipX1_ = clipY1_ = 0;
    clipX2_ = kWidth - 1;
    clipY2_ = Height - 1;
    colour_ = textColour_ = Highest;
    row_ = column_ = 1;
    return true;
  }
  void SetColor(int colour) override { colour_ = Clamp(colour); }
  int GetColor() const override { return colour_; }
  void PutPixel(int x, int y) override { Plot(originX_ + x, originY_ + y); }
  void MoveTo(int x, int y) override {
    penX_ = x;
    penY_ = y;
  }
  void LineTo(int x, int y) override {
    // Bresenham from the pen to (x, y), both ends drawn.
    int x0 = penX_, y0 = penY_;
    int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      PutPixel(x0, y0);
      if (x0 == x && y0 == y) break;
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
    MoveTo(x, y);
  }
  void Rectangle(int x1, int y1, int x2, int y2, bool filled) override {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (filled || x == x1 || x == x2 || y == y1 || y == y2) PutPixel(x, y);
  }
  void SetViewport(int x1, int y1, int x2, int y2) override {
    originX_ = x1;
    originY_ = y1;
    clipX1_ = std::max(x1, 0);
    clipY1_ = std::max(y1, 0);
    clipX2_ = std::min(x2, kWidth - 1);
    clipY2_ = std::min(y2, Height - 1);
  }
  void SetTextPosition(int row, int column) override {
    row_ = std::clamp(row, 1, Height == 480 ? 30 : 25);
    column_ = std::clamp(column, 1, 80);
  }
  void SetTextColor(int colour) override { textColour_ = Clamp(colour); }
  void OutText(std::string_view text) override {
    Texts.push_back({row_, column_, std::string(text), textColour_, false});
    column_ += Characters(text);
  }
  void WriteLine(std::string_view text) override {
    Texts.push_back({row_, column_, std::string(text), textColour_, true});
    SetTextPosition(row_ + 1, 1);
  }
  bool ReadLine(std::string& line, int maxBytes) override {
    ReadPositions.push_back({row_, column_});
    if (InputLines.empty()) return false;
    line = InputLines.front().substr(0, maxBytes);
    InputLines.pop_front();
    return true;
  }
  bool ReadKey() override {
    if (KeysRead >= KeysAvailable) return false;
    ++KeysRead;
    return true;
  }
  std::int64_t Milliseconds() override { return Now; }
  screen::WaitEnd WaitUntil(std::int64_t endTime) override {
    Waits.push_back({Now, endTime});
    if (OnWait) OnWait(*this);
    const auto count = static_cast<std::int64_t>(Waits.size());
    if (WaitsBeforeClose >= 0 && count > WaitsBeforeClose) return screen::kWindowClosed;
    if (count == EscapeAtWait) return screen::kWaitCut;
    Now = std::max(Now, endTime);
    return screen::kWaitEnded;
  }
  bool StartRecording(common::AtomicOutput& out) override {
    std::FILE* stream = common::OutputStream(out);
    return stream != nullptr && screen::StartGifRecording(gif_, stream);
  }
  void RecordFrame(screen::FrameKind kind) override {
    std::vector<std::uint8_t> picture;
    if (KeepFramePictures) picture.assign(Pixels.begin(), Pixels.begin() + kWidth * Height);
    Frames.push_back({Now, kind, std::move(picture)});
    screen::RecordGifFrame(gif_, {kWidth, Height, Highest, Pixels.data()}, Now, kind == screen::kPlayedFrame);
  }
  bool FinishRecording() override { return screen::FinishGifRecording(gif_); }
  bool SaveImage(common::AtomicOutput&) override {
    ++ImagesSaved;
    ModeWhenSaved = Mode;
    return SaveSucceeds;
  }

 private:
  int Clamp(int colour) const { return (colour < 0 || colour > Highest) ? Highest : colour; }
  void Plot(int x, int y) {
    if (x < clipX1_ || x > clipX2_ || y < clipY1_ || y > clipY2_) return;
    Pixels[y * kWidth + x] = static_cast<std::uint8_t>(colour_);
  }
  // One column a character, as the framebuffer draws them.
  static int Characters(std::string_view text) {
    int count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) common::NextUtf8Char(text, pos);
    return count;
  }

  screen::GifRecording gif_;
  int colour_ = 0, textColour_ = 0;
  int originX_ = 0, originY_ = 0;
  int clipX1_ = 0, clipY1_ = 0, clipX2_ = -1, clipY2_ = -1;
  int penX_ = 0, penY_ = 0;
  int row_ = 1, column_ = 1;
};

}  // namespace testing_support
