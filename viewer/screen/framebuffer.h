// The software screen: 8-bit indexed pixels in one of the PC graphics modes,
// the drawing state of the graphics library (colours, drawing origin, clip
// region, pen, text cursor) and the operations that draw on it.  Both back
// ends draw here; the window only shows it and the PNG writer saves it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "viewer/screen/psf_font.h"
#include "viewer/screen/screen.h"

namespace screen {

struct Rgb {
  std::uint8_t R, G, B;
};

// The adapters' default sixteen colours, by their numbers.
constexpr std::array<Rgb, 16> kDefaultPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// The geometry of one graphics mode.
struct VideoModeInfo {
  int Mode;
  int Width;
  int Height;
  int HighestColour;
  int CellHeight;  // text rows are this many pixels high; columns are 8 wide
};

// 640 x 200 modes are shown with every row twice, as the monitor showed
// them, so that the picture keeps the monitor's 4:3 shape.
constexpr int ShownRowFactor(int height) { return height < 400 ? 2 : 1; }

constexpr int kCellWidth = 8;

// A rectangle of the picture, corners inclusive; empty when X2 < X1.
struct PictureArea {
  int X1 = 0, Y1 = 0, X2 = -1, Y2 = -1;
};

struct Framebuffer {
  int Mode = -1;  // -1: no graphics mode (the start-up text mode)
  int Width = 0;
  int Height = 0;
  int HighestColour = 0;
  int CellHeight = 0;
  int TextRows = 0;
  const PsfFont* Font = nullptr;
  std::vector<std::uint8_t> Pixels;  // Width x Height colour indices, row by row
  int DrawColour = 0;
  int TextColour = 0;
  int OriginX = 0, OriginY = 0;
  int ClipX1 = 0, ClipY1 = 0, ClipX2 = -1, ClipY2 = -1;  // physical, inclusive
  int PenX = 0, PenY = 0;                                // drawing-origin coordinates
  int TextRow = 1, TextColumn = 1;
  // Set by every change of the pixels (and by the window when it is
  // uncovered); the window clears it when it shows them.
  bool Changed = false;
  // Every pixel set since the recording last took the picture lies in it,
  // so the recording looks for changes only there; the recording empties it.
  PictureArea Touched;
};

// The geometry of a mode, or nullptr for a mode we do not have.
const VideoModeInfo* FindVideoMode(int mode);

// Enters a graphics mode: clears the screen, origin (0, 0), clip region the
// whole screen, pen and text cursor home, colours the mode's highest.
// Returns false for a mode we do not have (nothing changes).
bool EnterVideoMode(Framebuffer& fb, int mode);
// Leaves graphics mode: no pixels remain.
void LeaveVideoMode(Framebuffer& fb);

// The colour a requested colour stands for in this mode: above the highest
// is the highest.  Colours are 16-bit values of the graphics library, so a
// negative one, read unsigned, is above the highest too.
int ClampColour(const Framebuffer& fb, int colour);
// The RGB of a colour index in a mode whose highest colour is given (in
// mode 6 colour 1 is white), and in the framebuffer's mode.
Rgb ModeColour(int highestColour, int index);
Rgb PaletteColour(const Framebuffer& fb, int index);

void SetDrawColour(Framebuffer& fb, int colour);
void SetTextColour(Framebuffer& fb, int colour);
// Physical pixel access, ignoring origin and clip region.
int PhysicalPixel(const Framebuffer& fb, int x, int y);

// Drawing in drawing-origin coordinates, clipped to the clip region.
void DrawPixel(Framebuffer& fb, int x, int y);
void MovePen(Framebuffer& fb, int x, int y);
void DrawLineTo(Framebuffer& fb, int x, int y);
void DrawRectangle(Framebuffer& fb, int x1, int y1, int x2, int y2, bool filled);
// Physical rectangle, corners in either order, cut to the screen.
void SetClipViewport(Framebuffer& fb, int x1, int y1, int x2, int y2);

// Text cursor, 1-based, moved onto the screen when off it.
void SetTextCursor(Framebuffer& fb, int row, int column);
// Draws UTF-8 text at the text cursor in the given colour, one opaque cell
// per character, and moves the cursor one column per character.  Characters
// past column 80 are not drawn (no wrap).  A line feed moves the cursor to
// column 1 of the next row (it stays on the last row), a carriage return to
// column 1.
void DrawText(Framebuffer& fb, std::string_view text, int colour);

}  // namespace screen
