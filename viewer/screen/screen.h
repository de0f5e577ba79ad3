// The one interface through which the viewer draws, writes, reads and
// waits.  The viewer's logic never sees a window system: back ends (a
// window, a headless framebuffer, the tests' recording screen) stand
// behind this class.
//
// Coordinates follow the PC graphics library the viewer was designed for:
// pixel operations take coordinates relative to the drawing origin and are
// drawn only inside the clip region; text positions are 1-based rows and
// columns of 8-pixel-wide cells, and a position off the screen is moved to
// the nearest row and column on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/atomic_output.h"

namespace screen {

// The graphics modes, by the PC video BIOS's numbers.
constexpr int kCgaMode = 6;   // 640 x 200, two colours
constexpr int kEgaMode = 14;  // 640 x 200, sixteen colours
constexpr int kVgaMode = 18;  // 640 x 480, sixteen colours
// The value that stands for the video mode that was active at start-up.
constexpr int kStartupMode = -1;

// What a frame of the recording is.
enum FrameKind : int {
  kChangedPicture,  // the picture as a command left it: a frame only when it changed
  kPlayedFrame,     // a frame of a playback: shown for its own time, at least the
                    // shortest delay, even when it looks like the frame before
};

// How a wait ended.
enum WaitEnd : int {
  kWaitEnded,     // the clock reached the end time
  kWaitCut,       // the user pressed Esc in the window
  kWindowClosed,  // the user closed the window
};

// Every call that can fail, or that answers yes or no, returns a bool:
// true when it was done.
class Screen {
 public:
  virtual ~Screen() = default;

  // Sets graphics mode kCgaMode, kEgaMode or kVgaMode, or gives back the
  // start-up mode.  Returns false when the mode cannot be set.  Resets the
  // drawing origin to (0, 0), the clip region to the whole screen and
  // clears the screen.
  virtual bool SetVideoMode(int mode) = 0;

  // Drawing colour; a colour above the mode's highest is taken as the highest.
  virtual void SetColor(int colour) = 0;
  virtual int GetColor() const = 0;

  virtual void PutPixel(int x, int y) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // The whole rectangle when filled, its border only otherwise.
  virtual void Rectangle(int x1, int y1, int x2, int y2, bool filled) = 0;
  // Makes the physical rectangle the clip region and moves the drawing
  // origin to its top-left corner.
  virtual void SetViewport(int x1, int y1, int x2, int y2) = 0;

  // Text position, 1-based; also where WriteLine writes and typed input shows.
  virtual void SetTextPosition(int row, int column) = 0;
  virtual void SetTextColor(int colour) = 0;
  // Graphics text output: UTF-8 text at the text position in the text
  // colour, in opaque character cells, not confined to the clip region.
  virtual void OutText(std::string_view text) = 0;
  // What a console program writes to standard output while the graphics
  // mode is up: the text at the text position, then a line end.
  virtual void WriteLine(std::string_view text) = 0;

  // Reads one typed line (at most maxBytes bytes, without its line end),
  // echoing it at the text position.  Returns false when there is no more
  // input (end of standard input, or the window closed).
  virtual bool ReadLine(std::string& line, int maxBytes) = 0;
  // Waits for one key and discards it.  Returns false when no key will ever
  // come (the window closed).
  virtual bool ReadKey() = 0;

  // The screen's clock, milliseconds since the program started.
  virtual std::int64_t Milliseconds() = 0;
  // Lets the clock reach endTime: a window sleeps, showing the picture and
  // handling its events, and ends the wait early when Esc is pressed (the
  // key is consumed) or the window is closed; other keys are kept for later
  // reads.  Without a window nobody watches, so the clock simply moves on.
  // A window looks at its events even when endTime has passed.  Returns
  // how the wait ended.
  virtual WaitEnd WaitUntil(std::int64_t endTime) = 0;

  // The recording of the session as an animation into out, an output
  // opened already: from StartRecording on, each RecordFrame takes the
  // picture as it stands as a frame of that kind, shown until the next
  // frame on the screen's clock; FinishRecording ends the animation.  The
  // output is written, never committed.  Both return false when the
  // animation cannot be written.
  virtual bool StartRecording(common::AtomicOutput& out) = 0;
  virtual void RecordFrame(FrameKind kind) = 0;
  virtual bool FinishRecording() = 0;

  // Writes the screen as a PNG at its native size into out, an output
  // opened already (and committed by the caller); returns false when it
  // cannot (also when there is nothing to save).
  virtual bool SaveImage(common::AtomicOutput& out) = 0;
};

}  // namespace screen
