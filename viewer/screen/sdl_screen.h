// The screen in a real window (SDL2): the framebuffer shown with integer
// scaling, 640 x 200 modes with doubled rows so that the picture keeps the
// 4:3 shape of the monitor, typed lines and keys from the keyboard.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "viewer/screen/framebuffer_screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace screen {

class SdlScreen : public FramebufferScreen {
 public:
  // program signs the reason on standard error when no window can be had.
  SdlScreen(std::string title, int scale, std::string program);
  ~SdlScreen() override;
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  // Opens the window on the first graphics mode; fails when there is no
  // display.  kStartupMode closes the window.
  bool SetVideoMode(int mode) override;
  // Characters, Backspace and Return, echoed as they are typed.
  bool ReadLine(std::string& line, int maxBytes) override;
  bool ReadKey() override;
  // The real clock.
  std::int64_t Milliseconds() override;
  // Sleeps until endTime, an event or the next picture due (up to 60 a
  // second), whichever comes first, handling the window's events.  An Esc
  // typed since the line that started the command ends the wait.
  WaitEnd WaitUntil(std::int64_t endTime) override;

 private:
  // One entry of the keyboard buffer.
  struct TypedKey {
    enum Kind { Key, Text, Return, Backspace, Escape } What;
    std::string Characters;  // for Text: UTF-8
  };

  bool OpenDisplay();
  void CloseDisplay();
  bool FitWindowToMode();
  void HandleEvent(const SDL_Event& event);
  void HandlePendingEvents();
  void WaitForEvent();
  void Present();
  void PresentIfDue();
  bool TakeEscape();
  void ShowTypedLine(int row, int column, const std::string& typed, int erasedCells);

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::string title_;
  std::string program_;
  int scale_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureHeight_ = 0;
  int shownScale_ = 1;
  bool closed_ = false;
  std::int64_t lastPresent_ = -1000;
  std::int64_t lastService_ = -1000;
  std::deque<TypedKey> keyboard_;
};

// The largest integer scale at which a picture of width x height fits in
// the given desktop area, at least 1.
int FittingScale(int desktopWidth, int desktopHeight, int width, int height);

// Whether a window of width x height at the given scale stays within the
// coordinates a window system takes (kLargestWindowSide of backends.h on
// either side).
bool WindowFits(int width, int height, int scale);

}  // namespace screen
