// A fresh viewer on the recording screen for the display, console and
// playback tests: the console's messages captured in memory, the screen
// set up as the display step leaves it, and stores filled from a table.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/memory_streams.h"
#include "tests/viewer/recording_screen.h"
#include "viewer/console/commands.h"
#include "viewer/console/option_console.h"
#include "viewer/display/display.h"
#include "viewer/display/playback.h"
#include "viewer/viewer.h"

namespace viewer_test {

class ViewerFixture {
 public:
  explicit ViewerFixture(int adapter = viewer::kVga) {
    v.Console = console_.Stream();
    v.Options.AdapterChoice = adapter;
    v.Screen = &screen;
  }
  ViewerFixture(const ViewerFixture&) = delete;
  ViewerFixture& operator=(const ViewerFixture&) = delete;

  // The screen as the display step hands it to the console: starting
  // settings, the mode set and the layout drawn; what the layout wrote and
  // drew is then forgotten so a test sees only its own drawing.
  void SetUpScreen() {
    v.Profile = viewer::FindDisplayProfile(v.Options.AdapterChoice);
    viewer::SetStartingViewSettings(v.Settings, v.Eye, *v.Profile);
    screen.SetVideoMode(v.Profile->VideoMode);
    viewer::DrawLayout(screen, *v.Profile);
    screen.Texts.clear();
    layout_ = screen.Pixels;
  }

  // What the console and playback work on, out of the viewer's records;
  // the console needs the profile SetUpScreen chose.
  viewer::ConsoleContext ConsoleContext() {
    return {v.Command, v.Settings, v.Eye, *v.Profile, v.Store, v.Environment, screen};
  }
  viewer::PlaybackContext PlaybackContext() { return {v.Store, v.Environment, v.Settings, v.Eye, screen}; }

  // The console on the script and the typed lines, as the display step runs it.
  int RunConsole() { return viewer::RunConsole(ConsoleContext(), v.Script, v.MovementScanner.LastNumber); }

  // Pixels that differ from the layout, as (x, y, colour) physical triples.
  struct Dot {
    int X, Y, Colour;
    bool operator==(const Dot&) const = default;
    // A failed comparison shows the dots, not their bytes.
    friend void PrintTo(const Dot& d, std::ostream* out) {
      *out << "(" << d.X << ", " << d.Y << ") colour " << d.Colour;
    }
  };
  std::vector<Dot> DrawnDots() const {
    std::vector<Dot> dots;
    for (int y = 0; y < screen.kMaxHeight; ++y)
      for (int x = 0; x < screen.kWidth; ++x)
        if (screen.Pixel(x, y) != layout_[y * screen.kWidth + x]) dots.push_back({x, y, screen.Pixel(x, y)});
    return dots;
  }

  // A store of the given frames, each a list of bodies' coordinates.
  void SetStore(int dimension, int bodies, const std::vector<float>& elements) {
    v.Environment.SpaceDimension = static_cast<std::int16_t>(dimension);
    v.Environment.NumBodys = static_cast<std::int16_t>(bodies);
    v.Store.StoredFrames = static_cast<std::int32_t>(elements.size() / (dimension * bodies));
    SetElements(elements);
  }
  void SetElements(const std::vector<float>& elements) {
    float* block = static_cast<float*>(std::calloc(elements.size() + 1, sizeof(float)));
    if (!elements.empty()) std::memcpy(block, elements.data(), elements.size() * sizeof(float));
    v.Store.Elements.reset(block);
    v.Store.ElementCount = static_cast<std::int64_t>(elements.size());
    v.Store.ReservedFrames = v.Store.StoredFrames;
  }

  std::string Output() { return console_.Text(); }

  // The text writes of one kind, in order.
  std::vector<testing_support::TextWrite> Writes(bool wholeLines) const {
    std::vector<testing_support::TextWrite> found;
    for (const auto& t : screen.Texts)
      if (t.WholeLine == wholeLines) found.push_back(t);
    return found;
  }
  int SyntaxErrorsShown() const {
    int count = 0;
    for (const auto& t : screen.Texts) count += t.WholeLine && t.Text == " error de sintaxis";
    return count;
  }

  testing_support::RecordingScreen screen;
  viewer::Viewer v;

 private:
  testing_support::CapturedOutput console_;
  std::vector<std::uint8_t> layout_;
};

}  // namespace viewer_test
