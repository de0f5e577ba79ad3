#include "viewer/display/display.h"

#include <iterator>

#include "viewer/display/playback.h"

namespace viewer {
namespace {

// One profile per adapter, indexed by AdapterChoice - kCga (CGA, EGA, VGA).
constexpr DisplayProfile kDisplayProfiles[] = {
    // mode, prompt row, max x, max y, centre x, centre y, frame colour
    {screen::kCgaMode, 24, 639, 199, 300, 100, 1},
    {screen::kEgaMode, 24, 639, 199, 300, 100, 15},
    {screen::kVgaMode, 29, 639, 479, 300, 250, 15},
};
static_assert(std::size(kDisplayProfiles) == kVga - kCga + 1 && kDisplayProfiles[0].VideoMode == screen::kCgaMode &&
                  kDisplayProfiles[kEga - kCga].VideoMode == screen::kEgaMode &&
                  kDisplayProfiles[kVga - kCga].VideoMode == screen::kVgaMode,
              "FindDisplayProfile takes the row of AdapterChoice - kCga");

struct MenuEntry {
  std::int16_t Row;
  const char* Text;
};

// The menu panel, top to bottom; Quit and Escala work but are not listed.
constexpr MenuEntry kMenu[] = {
    {2, "OPCIONES"}, {4, "Cls"},      {5, "MovSis"},  {6, "Steep"},  {7, "Retardo"}, {8, "Marca"},
    {9, "CentroX"},  {10, "CentroY"}, {11, "Locate"}, {12, "Print"}, {13, "Wait"},   {14, "Color"},
    {15, "OjoX"},    {16, "OjoY"},    {17, "OjoZ"},   {18, "Ejes"},
};
constexpr bool TopToBottom() {
  for (std::size_t i = 1; i < std::size(kMenu); ++i)
    if (kMenu[i].Row <= kMenu[i - 1].Row) return false;
  return true;
}
static_assert(TopToBottom(), "the menu's rows run from the top of the panel down");
constexpr int kMenuColumn = 71;

}  // namespace

const DisplayProfile* FindDisplayProfile(int adapterChoice) {
  if (adapterChoice < kCga || adapterChoice > kVga) return nullptr;
  return &kDisplayProfiles[adapterChoice - kCga];
}

void SetStartingViewSettings(ViewSettings& s, Projection& eye, const DisplayProfile& profile) {
  s.Escala = 10;
  s.Marca = 0;
  s.Steep = 1;
  s.LocateRow = 2;
  s.LocateColumn = 2;
  s.Retardo = 0;
  s.OjoZ = 10.0f;
  s.OjoY = 10.0f;
  s.OjoX = 10.0f;
  RecomputeNormalisers(s, eye);
  s.CentroX = profile.InitialCentreX;
  s.CentroY = profile.InitialCentreY;
  s.CurrentColour = profile.FrameColour;
}

void DrawLayout(screen::Screen& sc, const DisplayProfile& profile) {
  const int mx = profile.MaxX;
  const int my = profile.MaxY;
  const ScreenArea area = DrawingArea(profile);
  sc.SetColor(profile.FrameColour);
  sc.Rectangle(0, 0, mx, my, false);
  sc.Rectangle(2, 2, mx - 2, my - 2, false);
  // The menu's and the prompt's separators run along the drawing area.
  sc.MoveTo(area.Right + 1, 2);
  sc.LineTo(area.Right + 1, my - 2);
  sc.MoveTo(2, area.Bottom + 1);
  sc.LineTo(area.Right + 1, area.Bottom + 1);
  sc.SetViewport(area.Left, area.Top, area.Right, area.Bottom);
  for (const MenuEntry& entry : kMenu) {
    sc.SetTextPosition(entry.Row, kMenuColumn);
    sc.WriteLine(entry.Text);
  }
}

}  // namespace viewer
