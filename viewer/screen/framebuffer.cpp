/*
 * Keeps the picture as one byte per pixel and draws dots, lines, rectangles and text into it.
 * Shapes arrive in origin-relative coordinates, are widened to 64 bits, shifted by the origin and
 * cut to the clip region before a byte is stored; text goes to physical cells and heeds neither
 * origin nor clip. Drawing also widens the touched area and raises Changed, which the recording
 * and the window read. A mode has to be entered first: until then the clip region is empty and
 * nothing is drawn.
 */
#include "viewer/screen/framebuffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "common/utf8.h"

namespace screen {
namespace {

// Cell height also selects the font and the row count: 200 / 8 gives 25 text rows, 480 / 16 gives
// 30.
constexpr VideoModeInfo kVideoModes[] = {
    {kCgaMode, 640, 200, 1, 8},
    {kEgaMode, 640, 200, 15, 8},
    {kVgaMode, 640, 480, 15, 16},
};

// Matches the table above: each mode is 640 pixels wide, 80 cells of 8. A mode of another width
// would need its own count.
constexpr int kTextColumns = 80;

constexpr int kWhite = 15;  // the colour mode 6 shows for its colour 1
static_assert(kDefaultPalette[kWhite].R == 255 && kDefaultPalette[kWhite].G == 255 && kDefaultPalette[kWhite].B == 255);

static_assert(std::endian::native == std::endian::little, "a cell row's first pixel is its lowest byte");
static_assert(kCellWidth == 8, "a cell row is one 64-bit store");

// Spreads a glyph row's bits into bytes at compile time: bit 0x80, the leftmost pixel, fills the
// lowest byte, and 0x01 the highest.
constexpr std::array<std::uint64_t, 256> kCellRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < kCellWidth; ++x)
      if (bits & (0x80 >> x)) masks[bits] |= std::uint64_t{0xFF} << (8 * x);
  return masks;
}();

// The clip region stays within the screen, so a point that passes here is also a valid index into
// Pixels.
bool InClip(const Framebuffer& fb, std::int64_t px, std::int64_t py) {
  return px >= fb.ClipX1 && px <= fb.ClipX2 && py >= fb.ClipY1 && py <= fb.ClipY2;
}

// Marks the physical rectangle as set, for the recording and the window.
void Touch(Framebuffer& fb, int x1, int y1, int x2, int y2) {
  PictureArea& t = fb.Touched;
  // An empty area is replaced, not merged: its X1 and Y1 of 0 would stretch the union to the top
  // left corner.
  if (t.X2 < t.X1) {
    t = PictureArea{x1, y1, x2, y2};
  } else {
    t.X1 = std::min(t.X1, x1);
    t.Y1 = std::min(t.Y1, y1);
    t.X2 = std::max(t.X2, x2);
    t.Y2 = std::max(t.Y2, y2);
  }
  fb.Changed = true;
}

void SetPhysical(Framebuffer& fb, int px, int py, int colour) {
  fb.Pixels[static_cast<std::size_t>(py) * fb.Width + px] = static_cast<std::uint8_t>(colour);
  Touch(fb, px, py, px, py);
}

// Fills the physical rectangle, cut to the clip region.
void FillClipped(Framebuffer& fb, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  x1 = std::max<std::int64_t>(x1, fb.ClipX1);
  y1 = std::max<std::int64_t>(y1, fb.ClipY1);
  x2 = std::min<std::int64_t>(x2, fb.ClipX2);
  y2 = std::min<std::int64_t>(y2, fb.ClipY2);
  // Nothing is left after the cut. Going on would turn a negative width into a huge memset size
  // and mark an area that was not drawn.
  if (x1 > x2 || y1 > y2) return;
  for (std::int64_t y = y1; y <= y2; ++y)
    std::memset(fb.Pixels.data() + static_cast<std::size_t>(y) * fb.Width + x1,
                static_cast<std::uint8_t>(fb.DrawColour), static_cast<std::size_t>(x2 - x1 + 1));
  Touch(fb, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
}

// Steps i of the line x0 + i * step (0 <= i <= n) whose coordinate lies in
// [low, high]; empty when first > last.
void StepsInside(std::int64_t x0, int step, std::int64_t n, std::int64_t low, std::int64_t high, std::int64_t& first,
                 std::int64_t& last) {
  // Solves low <= x0 + i * step <= high for i; going backward swaps the bounds. With x0 = 700,
  // step -1, n = 200 and range 0 to 639, i runs from 61 to 200.
  if (step > 0) {
    first = low - x0, last = high - x0;
  } else {
    first = x0 - high, last = x0 - low;
  }
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, n);
}

// One character cell at the 1-based row and column, if on the screen.
// A cell row at a time: the eight pixels of a glyph row are its mask (byte
// x all ones where bit 7 - x is set) over the colour in every byte, laid
// down with one store.  Text is the console's whole cost, and a script of
// millions of lines draws a prompt and a message for each.
void DrawCell(Framebuffer& fb, int row, int column, char32_t c, int colour) {
  // Mode is tested before Font is used, since Font is null outside a graphics mode.
  if (fb.Mode < 0 || row < 1 || row > fb.TextRows || column < 1 || column > kTextColumns) return;
  const PsfFont& font = *fb.Font;
  const std::uint8_t* rows = font.Glyphs.empty() ? nullptr : GlyphRows(font, FindGlyph(font, c));
  // The multiplication copies the colour into all eight bytes: 15 becomes 0x0F0F0F0F0F0F0F0F.
  const std::uint64_t ink = 0x0101010101010101u * static_cast<std::uint8_t>(colour);
  std::uint8_t* line =
      fb.Pixels.data() + static_cast<std::size_t>((row - 1) * fb.CellHeight) * fb.Width + (column - 1) * kCellWidth;
  for (int y = 0; y < fb.CellHeight; ++y, line += fb.Width) {
    // Rows below a short glyph, or all rows when the font is empty, are written as colour 0, so
    // the cell's old content is still erased.
    const std::uint8_t bits = (rows != nullptr && y < font.GlyphHeight) ? rows[y] : 0;
    const std::uint64_t pixels = kCellRowMasks[bits] & ink;
    std::memcpy(line, &pixels, sizeof pixels);
  }
  const int x = (column - 1) * kCellWidth, y = (row - 1) * fb.CellHeight;
  Touch(fb, x, y, x + kCellWidth - 1, y + fb.CellHeight - 1);
}

}  // namespace

const VideoModeInfo* FindVideoMode(int mode) {
  for (const VideoModeInfo& info : kVideoModes)
    if (info.Mode == mode) return &info;
  return nullptr;
}

bool EnterVideoMode(Framebuffer& fb, int mode) {
  const VideoModeInfo* info = FindVideoMode(mode);
  if (info == nullptr) return false;
  fb.Mode = mode;
  fb.Width = info->Width;
  fb.Height = info->Height;
  fb.HighestColour = info->HighestColour;
  fb.CellHeight = info->CellHeight;
  fb.TextRows = info->Height / info->CellHeight;
  fb.Font = info->CellHeight == 16 ? &BuiltinFont16() : &BuiltinFont8();
  fb.Pixels.assign(static_cast<std::size_t>(fb.Width) * fb.Height, 0);
  // The highest colour index is 15 or 1 depending on the mode, so earlier colours are not carried
  // over.
  fb.DrawColour = fb.HighestColour;
  fb.TextColour = fb.HighestColour;
  fb.OriginX = fb.OriginY = 0;
  fb.ClipX1 = fb.ClipY1 = 0;
  fb.ClipX2 = fb.Width - 1;
  fb.ClipY2 = fb.Height - 1;
  fb.PenX = fb.PenY = 0;
  fb.TextRow = fb.TextColumn = 1;
  Touch(fb, 0, 0, fb.Width - 1, fb.Height - 1);
  return true;
}

// The default state has an empty clip region and no size, so later shapes, text and pixel reads
// find nothing to work on.
void LeaveVideoMode(Framebuffer& fb) { fb = Framebuffer{}; }

int ClampColour(const Framebuffer& fb, int colour) {
  if (colour < 0 || colour > fb.HighestColour) return fb.HighestColour;
  return colour;
}

Rgb ModeColour(int highestColour, int index) {
  // Without this case index 1 would give palette entry 1, a dark blue.
  if (highestColour == 1 && index == 1) return kDefaultPalette[kWhite];
  return kDefaultPalette[static_cast<std::size_t>(index) & 15];
}

Rgb PaletteColour(const Framebuffer& fb, int index) { return ModeColour(fb.HighestColour, index); }

void SetDrawColour(Framebuffer& fb, int colour) { fb.DrawColour = ClampColour(fb, colour); }

void SetTextColour(Framebuffer& fb, int colour) { fb.TextColour = ClampColour(fb, colour); }

int PhysicalPixel(const Framebuffer& fb, int x, int y) {
  // Also covers the state without a mode, where Width and Height are 0 and Pixels is empty.
  if (x < 0 || y < 0 || x >= fb.Width || y >= fb.Height) return 0;
  return fb.Pixels[static_cast<std::size_t>(y) * fb.Width + x];
}

void DrawPixel(Framebuffer& fb, int x, int y) {
  // Added in 64 bits because origin plus a large x can overflow int; the narrowing casts come only
  // after the clip test.
  std::int64_t px = std::int64_t{fb.OriginX} + x;
  std::int64_t py = std::int64_t{fb.OriginY} + y;
  if (InClip(fb, px, py)) SetPhysical(fb, static_cast<int>(px), static_cast<int>(py), fb.DrawColour);
}

void MovePen(Framebuffer& fb, int x, int y) {
  fb.PenX = x;
  fb.PenY = y;
}

// The pixel nearest the true line at every step along the longer axis
// (halves rounded toward the start), worked out in closed form so that only
// the steps that can fall inside the clip region are visited, however far
// off the screen the ends lie.
void DrawLineTo(Framebuffer& fb, int x, int y) {
  std::int64_t x0 = std::int64_t{fb.OriginX} + fb.PenX;
  std::int64_t y0 = std::int64_t{fb.OriginY} + fb.PenY;
  std::int64_t x1 = std::int64_t{fb.OriginX} + x;
  std::int64_t y1 = std::int64_t{fb.OriginY} + y;
  // The start has been read above, so the pen can move now; it reaches the end point even when the
  // whole line is clipped away.
  fb.PenX = x;
  fb.PenY = y;
  std::int64_t dx = x1 - x0, dy = y1 - y0;
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  std::int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  int majorStep = dMajor < 0 ? -1 : 1, minorStep = dMinor < 0 ? -1 : 1;
  std::int64_t n = std::llabs(dMajor), m = std::llabs(dMinor);
  std::int64_t first, last;
  // Limits the major axis only. The minor coordinate can still leave the clip region, hence the
  // InClip test on each pixel.
  StepsInside(major0, majorStep, n, xMajor ? fb.ClipX1 : fb.ClipY1, xMajor ? fb.ClipX2 : fb.ClipY2, first, last);
  for (std::int64_t i = first; i <= last; ++i) {
    std::int64_t offset = 0;
    // n is 0 only when both ends coincide; the single step then keeps offset 0 and avoids dividing
    // by zero.
    if (n > 0) {
      // Rounds i * m / n with halves going down: for n = 4, m = 2 the offsets at i = 0 to 4 are 0,
      // 0, 1, 1, 2. The product needs 128 bits, as i and m can each reach about 2^32.
      __int128 numerator = static_cast<__int128>(2) * i * m + n - 1;
      offset = static_cast<std::int64_t>(numerator / (2 * static_cast<__int128>(n)));
    }
    std::int64_t major = major0 + majorStep * i;
    std::int64_t minor = minor0 + minorStep * offset;
    std::int64_t px = xMajor ? major : minor, py = xMajor ? minor : major;
    if (InClip(fb, px, py)) SetPhysical(fb, static_cast<int>(px), static_cast<int>(py), fb.DrawColour);
  }
}

void DrawRectangle(Framebuffer& fb, int x1, int y1, int x2, int y2, bool filled) {
  std::int64_t left = std::int64_t{fb.OriginX} + std::min(x1, x2);
  std::int64_t right = std::int64_t{fb.OriginX} + std::max(x1, x2);
  std::int64_t top = std::int64_t{fb.OriginY} + std::min(y1, y2);
  std::int64_t bottom = std::int64_t{fb.OriginY} + std::max(y1, y2);
  if (filled) {
    FillClipped(fb, left, top, right, bottom);
    return;
  }
  // Each side is clipped on its own, so a side outside the region disappears instead of being
  // drawn along the clip border.
  FillClipped(fb, left, top, right, top);
  FillClipped(fb, left, bottom, right, bottom);
  FillClipped(fb, left, top, left, bottom);
  FillClipped(fb, right, top, right, bottom);
}

void SetClipViewport(Framebuffer& fb, int x1, int y1, int x2, int y2) {
  // Without a mode Width is 0, and std::clamp must not be given an upper bound of -1.
  if (fb.Mode < 0) return;
  int left = std::clamp(std::min(x1, x2), 0, fb.Width - 1);
  int right = std::clamp(std::max(x1, x2), 0, fb.Width - 1);
  int top = std::clamp(std::min(y1, y2), 0, fb.Height - 1);
  int bottom = std::clamp(std::max(y1, y2), 0, fb.Height - 1);
  fb.ClipX1 = left, fb.ClipY1 = top, fb.ClipX2 = right, fb.ClipY2 = bottom;
  // The origin follows the clamped corner: a left edge of -10 gives origin 0. The pen keeps its
  // relative coordinates, so its physical place shifts with the origin.
  fb.OriginX = left;
  fb.OriginY = top;
}

void SetTextCursor(Framebuffer& fb, int row, int column) {
  // TextRows is 0 outside a graphics mode; raising it to 1 keeps the clamp's bounds in order.
  fb.TextRow = std::clamp(row, 1, std::max(fb.TextRows, 1));
  fb.TextColumn = std::clamp(column, 1, kTextColumns);
}

void DrawText(Framebuffer& fb, std::string_view text, int colour) {
  colour = ClampColour(fb, colour);
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = common::NextUtf8Char(text, pos);
    if (c == U'\n') {
      fb.TextRow = std::min(fb.TextRow + 1, std::max(fb.TextRows, 1));
      fb.TextColumn = 1;
    } else if (c == U'\r') {
      fb.TextColumn = 1;
    } else {
      DrawCell(fb, fb.TextRow, fb.TextColumn, c, colour);
      // Stops at column 81, which DrawCell rejects, so the excess characters of a long line do not
      // overwrite column 80.
      fb.TextColumn = std::min(fb.TextColumn + 1, kTextColumns + 1);
    }
  }
}

}  // namespace screen
