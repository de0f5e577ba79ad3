#include "viewer/screen/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/utf8.h"
#include "viewer/screen/backends.h"

namespace screen {
namespace {

constexpr int kFrameIntervalMs = 16;   // up to 60 pictures a second
constexpr int kServiceIntervalMs = 4;  // how often playback without a pause looks at events
constexpr int kLongestSleepMs = 1000;  // a long wait sleeps in steps that fit SDL's int

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_MODE: return true;
    default: return false;
  }
}

// Without a display SDL falls back to drivers that show nothing.
bool IsWindowlessDriver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The reason in the system's words, beside the console's own message
// that the screen cannot be set up.
void ShowNoDisplayReason(const std::string& program, const char* why) {
  std::fprintf(stderr, "%s: no graphical display (%s): try --headless\n", program.c_str(), why);
}

}  // namespace

int FittingScale(int desktopWidth, int desktopHeight, int width, int height) {
  // On a 1920 x 1040 desktop a 640 x 400 picture gets min(3, 2) = 2. A desktop smaller than the
  // picture divides to 0, which is raised to 1.
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(desktopWidth / width, desktopHeight / height));
}

bool WindowFits(int width, int height, int scale) {
  return std::int64_t{width} * scale <= kLargestWindowSide && std::int64_t{height} * scale <= kLargestWindowSide;
}

SdlScreen::SdlScreen(std::string title, int scale, std::string program)
    : title_(std::move(title)), program_(std::move(program)), scale_(scale) {}

SdlScreen::~SdlScreen() { CloseDisplay(); }

bool SdlScreen::SetVideoMode(int mode) {
  if (mode == kStartupMode) {
    CloseDisplay();
    return SetFramebufferMode(mode);
  }
  // The mode is checked and the display opened before the framebuffer is touched, so a failure
  // here leaves the current picture as it was.
  if (FindVideoMode(mode) == nullptr || !OpenDisplay()) return false;
  SetFramebufferMode(mode);
  if (!FitWindowToMode()) return false;
  Present();
  return true;
}

bool SdlScreen::OpenDisplay() {
  if (window_ != nullptr) return true;
  // Ctrl-C in the terminal should stop the viewer as it stops any program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ShowNoDisplayReason(program_, SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (IsWindowlessDriver(driver)) {
    ShowNoDisplayReason(program_, driver == nullptr ? "none" : driver);
    CloseDisplay();
    return false;
  }
  window_ =
      SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_SHOWN);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (window_ != nullptr && renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    ShowNoDisplayReason(program_, SDL_GetError());
    CloseDisplay();
    return false;
  }
  SDL_StartTextInput();
  closed_ = false;
  return true;
}

void SdlScreen::CloseDisplay() {
  // The texture goes before its renderer and the renderer before its window. The pointers are then
  // cleared, so a second call, such as the destructor's, destroys nothing twice.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  // Zero matches no mode's height, so the next FitWindowToMode creates a new texture.
  textureHeight_ = 0;
  keyboard_.clear();
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    videoStarted_ = false;
  }
}

bool SdlScreen::FitWindowToMode() {
  int shownHeight = fb_.Height * ShownRowFactor(fb_.Height);
  shownScale_ = scale_;
  if (shownScale_ <= 0) {
    SDL_Rect desktop;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &desktop) != 0)
      desktop = SDL_Rect{0, 0, fb_.Width, shownHeight};
    shownScale_ = FittingScale(desktop.w, desktop.h, fb_.Width, shownHeight);
  }
  // A scale asked for on the command line may be far beyond any screen:
  // such a window cannot be had, so the mode cannot be set.
  if (!WindowFits(fb_.Width, shownHeight, shownScale_)) return false;
  // Centred again, so that a window grown for its scale stays on the desktop.
  SDL_SetWindowSize(window_, fb_.Width * shownScale_, shownHeight * shownScale_);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  if (textureHeight_ != fb_.Height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, fb_.Width, fb_.Height);
    if (texture_ == nullptr) return false;
    textureHeight_ = fb_.Height;
  }
  return true;
}

void SdlScreen::Present() {
  if (renderer_ == nullptr || texture_ == nullptr || fb_.Pixels.empty()) return;
  std::uint32_t palette[16];
  for (int i = 0; i < 16; ++i) {
    Rgb c = PaletteColour(fb_, ClampColour(fb_, i));
    palette[i] = 0xFF000000u | (std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B;
  }
  // Written straight into the streaming texture: a picture of our own
  // would be allocated and copied again at every present.
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
    for (int y = 0; y < fb_.Height; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + static_cast<std::ptrdiff_t>(y) * pitch);
      const std::uint8_t* indices = fb_.Pixels.data() + static_cast<std::size_t>(y) * fb_.Width;
      for (int x = 0; x < fb_.Width; ++x) row[x] = palette[indices[x] & 15];
    }
    SDL_UnlockTexture(texture_);
  }
  SDL_Rect target{0, 0, fb_.Width * shownScale_, fb_.Height * ShownRowFactor(fb_.Height) * shownScale_};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  fb_.Changed = false;
  lastPresent_ = Milliseconds();
}

void SdlScreen::PresentIfDue() {
  // A change that comes too early stays marked in fb_.Changed, and a later call shows it.
  if (fb_.Changed && Milliseconds() - lastPresent_ >= kFrameIntervalMs) Present();
}

void SdlScreen::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      // Uncovered, the picture must be shown again as if it had changed.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) fb_.Changed = true;
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        keyboard_.push_back({TypedKey::Return, {}});
      } else if (key == SDLK_BACKSPACE) {
        keyboard_.push_back({TypedKey::Backspace, {}});
      } else if (key == SDLK_ESCAPE) {
        keyboard_.push_back({TypedKey::Escape, {}});
      } else if (!IsModifierKey(key)) {
        keyboard_.push_back({TypedKey::Key, {}});
      }
      break;
    }
    case SDL_TEXTINPUT: keyboard_.push_back({TypedKey::Text, event.text.text}); break;
    default: break;
  }
}

void SdlScreen::HandlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlScreen::WaitForEvent() {
  SDL_Event event;
  // The short timeout brings the caller back to PresentIfDue even when no event comes.
  if (SDL_WaitEventTimeout(&event, kFrameIntervalMs)) HandleEvent(event);
}

void SdlScreen::ShowTypedLine(int row, int column, const std::string& typed, int erasedCells) {
  // Redraws from where the input began; the spaces then blank the cells that a shorter line no
  // longer covers.
  SetTextCursor(fb_, row, column);
  DrawText(fb_, typed, fb_.TextColour);
  for (int i = 0; i < erasedCells; ++i) DrawText(fb_, " ", fb_.TextColour);
}

bool SdlScreen::ReadLine(std::string& line, int maxBytes) {
  if (window_ == nullptr) return false;
  // Echoing moves the text position, so the start is kept for each redraw.
  int row = fb_.TextRow, column = fb_.TextColumn;
  std::size_t limit = maxBytes < 0 ? 0 : static_cast<std::size_t>(maxBytes);
  std::string typed;
  Present();
  for (;;) {
    HandlePendingEvents();
    while (!keyboard_.empty()) {
      TypedKey key = std::move(keyboard_.front());
      keyboard_.pop_front();
      if (key.What == TypedKey::Return) {
        // Back to the start, so that the final echo covers the typed text instead of following it.
        SetTextCursor(fb_, row, column);
        EchoTypedLine(typed);
        Present();
        line = typed;
        return true;
      }
      // On an empty line a backspace matches neither branch and is simply dropped.
      if (key.What == TypedKey::Backspace && !typed.empty()) {
        // The last character goes whole.
        typed.resize(common::Utf8CutPoint(typed, typed.size() - 1));
        ShowTypedLine(row, column, typed, 1);
      } else if (key.What == TypedKey::Text) {
        // Whole characters only, as long as they fit.
        std::size_t pos = 0;
        // With a limit of 5 and "abcd" typed, a two-byte character would make 6, so it and the
        // rest of this event's text are dropped.
        while (pos < key.Characters.size()) {
          std::size_t start = pos;
          common::NextUtf8Char(key.Characters, pos);
          if (typed.size() + (pos - start) > limit) break;
          typed.append(key.Characters, start, pos - start);
        }
        ShowTypedLine(row, column, typed, 0);
      }
    }
    // Tested once the queue is empty, so a line ended with Return before the window closed is
    // still delivered.
    if (closed_) return false;
    PresentIfDue();
    WaitForEvent();
  }
}

bool SdlScreen::ReadKey() {
  if (window_ == nullptr) return false;
  Present();
  for (;;) {
    HandlePendingEvents();
    if (!keyboard_.empty()) {
      bool wasKey = keyboard_.front().What != TypedKey::Text;
      keyboard_.pop_front();
      // The characters a key typed go with it.
      while (wasKey && !keyboard_.empty() && keyboard_.front().What == TypedKey::Text) keyboard_.pop_front();
      return true;
    }
    if (closed_) return false;
    PresentIfDue();
    WaitForEvent();
  }
}

std::int64_t SdlScreen::Milliseconds() {
  // The steady clock is not moved by changes to the system time, so waits and frame times never
  // jump.
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// Keys are taken in the order typed, so an Esc still in the buffer was
// pressed after the line that started the command now running.
bool SdlScreen::TakeEscape() {
  auto escape =
      std::find_if(keyboard_.begin(), keyboard_.end(), [](const TypedKey& k) { return k.What == TypedKey::Escape; });
  if (escape == keyboard_.end()) return false;
  keyboard_.erase(escape);
  return true;
}

WaitEnd SdlScreen::WaitUntil(std::int64_t endTime) {
  if (window_ == nullptr) return closed_ ? kWindowClosed : kWaitEnded;
  std::int64_t now = Milliseconds();
  // Frames drawn without a pause come faster than events need looking at.
  if (now >= endTime && now - lastService_ < kServiceIntervalMs) return kWaitEnded;
  for (;;) {
    lastService_ = now;
    HandlePendingEvents();
    // Closing is tested before Esc, so it wins when both arrived together.
    if (closed_) return kWindowClosed;
    if (TakeEscape()) return kWaitCut;
    PresentIfDue();
    now = Milliseconds();
    if (now >= endTime) return kWaitEnded;
    // Asleep until an event comes, the picture waiting to be shown is due,
    // or the wait ends.
    std::int64_t sleep = std::min<std::int64_t>(endTime - now, kLongestSleepMs);
    // With now 1000, endTime 5000 and lastPresent_ 995, the sleep is first limited to 1000 ms and
    // then to 995 + 16 - 1000 = 11. An overdue picture still gives 1 ms, never a negative timeout.
    if (fb_.Changed)
      sleep = std::min<std::int64_t>(sleep, std::max<std::int64_t>(1, lastPresent_ + kFrameIntervalMs - now));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(sleep))) HandleEvent(event);
    now = Milliseconds();
  }
}

std::unique_ptr<Screen> CreateWindowScreen(const std::string& title, int scale, const std::string& program) {
  return std::make_unique<SdlScreen>(title, scale, program);
}

}  // namespace screen
