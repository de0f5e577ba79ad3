// The drawing operations of the screen on the software framebuffer: modes,
// colours, clipping, lines, rectangles and text cells, checked pixel by
// pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "viewer/screen/headless_screen.h"

namespace screen {
namespace {

using Pixel = std::tuple<int, int, int>;  // x, y, colour

// Gathers each nonzero pixel with its colour in physical screen coordinates, so that comparing two
// sets checks place, colour and the absence of stray pixels at once. A pixel drawn in colour 0
// cannot be told from one never drawn.
std::set<Pixel> LitPixels(const Framebuffer& fb) {
  std::set<Pixel> lit;
  for (int y = 0; y < fb.Height; ++y)
    for (int x = 0; x < fb.Width; ++x)
      if (int c = PhysicalPixel(fb, x, y)) lit.emplace(x, y, c);
  return lit;
}

// The pixels of one text cell, row by row.
std::vector<int> CellPixels(const Framebuffer& fb, int row, int column) {
  std::vector<int> cell;
  // Text rows and columns count from 1, pixels from 0: in mode 18 the cell at row 3, column 7
  // starts at x = 6 * 8 = 48 and y = 2 * 16 = 32.
  for (int y = 0; y < fb.CellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x)
      cell.push_back(PhysicalPixel(fb, (column - 1) * kCellWidth + x, (row - 1) * fb.CellHeight + y));
  return cell;
}

std::size_t LitInCell(const Framebuffer& fb, int row, int column) {
  std::vector<int> cell = CellPixels(fb, row, column);
  return static_cast<std::size_t>(std::count_if(cell.begin(), cell.end(), [](int p) { return p != 0; }));
}

// Blank means all colour 0, so a cell overwritten with spaces and one never written look the same
// here.
bool CellIsBlank(const Framebuffer& fb, int row, int column) { return LitInCell(fb, row, column) == 0; }

// Each test gets its own screen, and has to call Enter before it draws. Entering a mode again
// within a test serves as the reset between cases.
class FramebufferTest : public ::testing::Test {
 protected:
  // ASSERT_NE needs a function that returns void, and on failure it leaves only Enter: the calling
  // test still runs on.
  void Enter(int mode) { ASSERT_NE(screen_.SetVideoMode(mode), 0); }
  const Framebuffer& Fb() const { return screen_.Pixels(); }
  HeadlessScreen screen_{nullptr};
};

TEST_F(FramebufferTest, ModesHaveTheirGeometryAndUnknownModesFail) {
  struct Case {
    int Mode, Width, Height, Highest, Rows;
  };
  // Rows times cell height fills the picture exactly: 25 * 8 = 200 and 30 * 16 = 480.
  for (Case c : {Case{6, 640, 200, 1, 25}, Case{14, 640, 200, 15, 25}, Case{18, 640, 480, 15, 30}}) {
    SCOPED_TRACE(c.Mode);
    Enter(c.Mode);
    EXPECT_EQ(Fb().Width, c.Width);
    EXPECT_EQ(Fb().Height, c.Height);
    EXPECT_EQ(Fb().HighestColour, c.Highest);
    EXPECT_EQ(Fb().TextRows, c.Rows);
  }
  for (int mode : {0, 3, 13, 19}) EXPECT_EQ(screen_.SetVideoMode(mode), 0) << mode;
  // Mode 18 is what the last pass of the first loop set, so the order of the two loops matters.
  EXPECT_EQ(Fb().Mode, 18) << "a failed mode set leaves the screen as it was";
  // The startup mode is accepted like the others but has no pixels at all.
  EXPECT_NE(screen_.SetVideoMode(kStartupMode), 0);
  EXPECT_TRUE(Fb().Pixels.empty());
}

TEST_F(FramebufferTest, SettingAModeClearsAndResetsOriginAndClip) {
  Enter(18);
  // The filled screen and the small viewport are leftovers that would show in the next mode if it
  // kept them.
  screen_.Rectangle(0, 0, 639, 479, 1);
  screen_.SetViewport(100, 100, 110, 110);
  Enter(14);
  EXPECT_TRUE(LitPixels(Fb()).empty());
  screen_.SetColor(2);
  // With the old origin this pixel would land at (100, 100), and with the old clip region both
  // corners would be lost.
  screen_.PutPixel(0, 0);
  screen_.PutPixel(639, 199);
  EXPECT_EQ(LitPixels(Fb()), (std::set<Pixel>{{0, 0, 2}, {639, 199, 2}}));
}

TEST_F(FramebufferTest, ViewportMovesTheOriginAndClips) {
  Enter(18);
  screen_.SetViewport(3, 3, 548, 442);
  screen_.SetColor(15);
  // The viewport includes both its corners, so it is 546 by 440 and (545, 439) is the last point
  // inside, shown at (548, 442). The points after it fall just outside one side, or well outside.
  for (auto [x, y] : {std::pair{0, 0}, {545, 439}, {-1, 0}, {546, 0}, {0, -1}, {0, 440}, {-4, -4}, {100000, 5}})
    screen_.PutPixel(x, y);
  EXPECT_EQ(LitPixels(Fb()), (std::set<Pixel>{{3, 3, 15}, {548, 442, 15}}));
}

TEST_F(FramebufferTest, ViewportCornersInAnyOrderAndCutToTheScreen) {
  Enter(14);
  // Given in reverse, the corners still put the origin at the top left, (5, 2).
  screen_.SetViewport(20, 10, 5, 2);
  screen_.PutPixel(0, 0);
  // Viewport corners are physical, not relative to the viewport before. Cut to the screen this one
  // spans x 600 to 639 and y 150 to 199, which gives the 40 * 50 pixels; counted from the old
  // origin it would be narrower.
  screen_.SetViewport(600, 150, 900, 900);
  screen_.Rectangle(0, 0, 1000, 1000, 1);
  auto lit = LitPixels(Fb());
  EXPECT_TRUE(lit.count({5, 2, 15}));
  EXPECT_EQ(lit.size(), 1u + 40u * 50u);
  EXPECT_TRUE(lit.count({639, 199, 15}));
}

TEST_F(FramebufferTest, ColoursAboveTheHighestAreTheHighest) {
  struct Case {
    int Mode, Requested, Taken;
  };
  // Negative colours count as too high as well: -3 becomes 1 in mode 6, and -1 becomes 15 in mode
  // 18.
  for (Case c : {Case{6, 0, 0}, Case{6, 1, 1}, Case{6, 4, 1}, Case{6, 15, 1}, Case{6, -3, 1}, Case{14, 7, 7},
                 Case{14, 16, 15}, Case{18, 300, 15}, Case{18, -1, 15}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " colour " << c.Requested);
    Enter(c.Mode);
    screen_.SetColor(c.Requested);
    EXPECT_EQ(screen_.GetColor(), c.Taken);
    screen_.PutPixel(1, 1);
    EXPECT_EQ(PhysicalPixel(Fb(), 1, 1), c.Taken);
    screen_.SetTextColor(c.Requested);
    EXPECT_EQ(Fb().TextColour, c.Taken);
  }
}

TEST_F(FramebufferTest, PaletteIsTheAdaptersDefaultAndModeSixIsWhiteOnBlack) {
  Enter(14);
  for (int i = 0; i < 16; ++i) {
    Rgb c = PaletteColour(Fb(), i);
    Rgb want = kDefaultPalette[i];
    EXPECT_EQ(std::tie(c.R, c.G, c.B), std::tie(want.R, want.G, want.B)) << i;
  }
  // Brown is checked against literal numbers because the loop above compares with kDefaultPalette
  // itself and would not notice a wrong entry in it.
  Rgb brown = PaletteColour(Fb(), 6);
  EXPECT_EQ(std::tie(brown.R, brown.G, brown.B), std::make_tuple(170, 85, 0));
  Enter(6);
  Rgb one = PaletteColour(Fb(), 1);
  EXPECT_EQ(std::tie(one.R, one.G, one.B), std::make_tuple(255, 255, 255));
}

TEST_F(FramebufferTest, LinesLightOnePixelPerStepNearestTheTrueLine) {
  struct Case {
    int X0, Y0, X1, Y1;
  };
  // The cases cover level, upright, diagonal, shallow and steep lines, some drawn leftwards or
  // upwards, and a line of a single point.
  for (Case c : {Case{10, 10, 20, 10}, Case{10, 10, 10, 2}, Case{0, 0, 7, 7}, Case{30, 5, 2, 17}, Case{4, 40, 9, 1},
                 Case{5, 5, 5, 5}, Case{100, 50, 0, 49}}) {
    SCOPED_TRACE(testing::Message() << c.X0 << "," << c.Y0 << " -> " << c.X1 << "," << c.Y1);
    Enter(14);
    screen_.MoveTo(c.X0, c.Y0);
    screen_.LineTo(c.X1, c.Y1);
    auto lit = LitPixels(Fb());
    // One step per pixel of the longer axis, both ends included: (30, 5) to (2, 17) takes 28 steps
    // and lights 29 pixels.
    int steps = std::max(std::abs(c.X1 - c.X0), std::abs(c.Y1 - c.Y0));
    ASSERT_EQ(lit.size(), static_cast<std::size_t>(steps + 1));
    EXPECT_TRUE(lit.count({c.X0, c.Y0, 15}));
    EXPECT_TRUE(lit.count({c.X1, c.Y1, 15}));
    for (auto [x, y, colour] : lit) {
      // Distance from the true line along the shorter axis.
      double t = steps == 0                                       ? 0.0
                 : std::abs(c.X1 - c.X0) >= std::abs(c.Y1 - c.Y0) ? double(x - c.X0) / (c.X1 - c.X0)
                                                                  : double(y - c.Y0) / (c.Y1 - c.Y0);
      // Along the longer axis the difference is practically zero, so testing both axes serves
      // either slope. Exactly half a pixel is allowed because a line can pass midway between two:
      // from (100, 50) to (0, 49) it is at y = 49.5 when x = 50, and either row is nearest.
      EXPECT_LE(std::abs(c.X0 + t * (c.X1 - c.X0) - x), 0.5);
      EXPECT_LE(std::abs(c.Y0 + t * (c.Y1 - c.Y0) - y), 0.5);
    }
  }
}

TEST_F(FramebufferTest, LineToMovesThePenAndWorksInOriginCoordinates) {
  Enter(18);
  screen_.SetViewport(3, 3, 548, 442);
  screen_.MoveTo(0, 0);
  screen_.LineTo(2, 0);
  // Starts where the line before ended, at (2, 0), which is (5, 3) on the screen; that shared
  // pixel appears once in the set.
  screen_.LineTo(2, 1);
  EXPECT_EQ(LitPixels(Fb()), (std::set<Pixel>{{3, 3, 15}, {4, 3, 15}, {5, 3, 15}, {5, 4, 15}}));
}

TEST_F(FramebufferTest, LinesAreClippedHoweverFarTheirEndsLie) {
  Enter(18);
  screen_.SetViewport(3, 3, 548, 442);
  // The ends lie 4,000,000,000 apart, more than a 32-bit int holds, so a length computed in int
  // would overflow.
  screen_.MoveTo(-2000000000, 5);
  screen_.LineTo(2000000000, 5);
  screen_.MoveTo(-2000000000, -2000000000);
  screen_.LineTo(2000000000, 2000000000);
  auto lit = LitPixels(Fb());
  std::set<Pixel> want;
  for (int x = 3; x <= 548; ++x) want.emplace(x, 8, 15);
  // The diagonal stops at the viewport's bottom, 442, before it reaches the right side at 548.
  for (int d = 3; d <= 442; ++d) want.emplace(d, d, 15);
  EXPECT_EQ(lit, want);
}

TEST_F(FramebufferTest, RectanglesBorderOrFilledInEitherCornerOrder) {
  Enter(14);
  screen_.SetColor(3);
  screen_.Rectangle(4, 3, 1, 1, 0);
  std::set<Pixel> border;
  // The top and bottom rows include the corners, which leaves only the two side pixels of row 2 to
  // add: 10 in all.
  for (int x = 1; x <= 4; ++x) border.insert({{x, 1, 3}, {x, 3, 3}});
  border.insert({{1, 2, 3}, {4, 2, 3}});
  EXPECT_EQ(LitPixels(Fb()), border);

  Enter(14);
  screen_.SetColor(3);
  screen_.Rectangle(1, 1, 4, 3, 1);
  std::set<Pixel> filled = border;
  filled.insert({{2, 2, 3}, {3, 2, 3}});
  EXPECT_EQ(LitPixels(Fb()), filled);
}

TEST_F(FramebufferTest, RectanglesAreClippedToTheViewport) {
  Enter(14);
  screen_.SetViewport(10, 10, 12, 12);
  screen_.Rectangle(-1, -1, 1, 1, 0);  // only its bottom-right corner region is inside
  // The rectangle spans 9 to 11 on both axes, so its left and top sides fall outside. What remains
  // is its right side at x = 11 and its bottom at y = 11; (10, 10) is interior and stays dark.
  EXPECT_EQ(LitPixels(Fb()), (std::set<Pixel>{{11, 10, 15}, {11, 11, 15}, {10, 11, 15}}));
}

TEST_F(FramebufferTest, TextCellsAreOpaqueAndIgnoreTheClipRegion) {
  Enter(18);
  // On a white screen the dark pixels of a cell show that the background is painted too, and the
  // space after the A must blank its whole cell.
  screen_.Rectangle(0, 0, 639, 479, 1);
  screen_.SetViewport(300, 300, 310, 310);
  screen_.SetTextPosition(1, 1);
  screen_.SetTextColor(4);
  screen_.OutText("A ");
  std::vector<int> a = CellPixels(Fb(), 1, 1);
  EXPECT_TRUE(std::count(a.begin(), a.end(), 4) > 0);
  EXPECT_TRUE(std::count(a.begin(), a.end(), 0) > 0);
  // The two counts add up to the whole cell, so no white shows through.
  EXPECT_EQ(std::count(a.begin(), a.end(), 4) + std::count(a.begin(), a.end(), 0), 8 * 16);
  EXPECT_TRUE(CellIsBlank(Fb(), 1, 2));
  EXPECT_EQ(PhysicalPixel(Fb(), 16, 0), 15) << "the third cell is untouched";
}

// Each pixel of a cell is its glyph's bit, the leftmost pixel the highest
// bit, lit in the text colour and dark elsewhere, in every mode.
TEST_F(FramebufferTest, TextCellsAreTheFontsRowsLeftmostBitFirst) {
  for (int mode : {6, 14, 18}) {
    Enter(mode);
    // In mode 6 this colour becomes 1, hence the ClampColour in the expected cell.
    screen_.SetTextColor(5);
    screen_.SetTextPosition(3, 7);
    screen_.OutText("F7/");
    const Framebuffer& fb = Fb();
    for (int k = 0; k < 3; ++k) {
      const std::uint8_t* rows = GlyphRows(*fb.Font, FindGlyph(*fb.Font, U"F7/"[k]));
      std::vector<int> want;
      for (int y = 0; y < fb.CellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) want.push_back((rows[y] & (0x80 >> x)) ? ClampColour(fb, 5) : 0);
      EXPECT_EQ(CellPixels(fb, 3, 7 + k), want) << "mode " << mode << ", character " << k;
    }
  }
}

TEST_F(FramebufferTest, PromptOfBlanksErasesTheLine) {
  Enter(14);
  screen_.SetTextPosition(24, 2);
  screen_.OutText("error de sintaxis");
  screen_.SetTextPosition(24, 2);
  // The prompt and its 60 blanks cover columns 2 to 62, well past the 17 characters of the message
  // in columns 2 to 18.
  screen_.WriteLine(">" + std::string(60, ' '));
  for (int column = 3; column <= 62; ++column) EXPECT_TRUE(CellIsBlank(Fb(), 24, column)) << column;
  EXPECT_FALSE(CellIsBlank(Fb(), 24, 2));
}

TEST_F(FramebufferTest, TextPositionsOffTheScreenAreMovedOntoIt) {
  struct Case {
    int Mode, Row, Column, ShownRow, ShownColumn;
  };
  // The limit is the mode's own: row 29 exists in mode 18 but is moved to 25 in mode 14.
  for (Case c : {Case{18, 0, 0, 1, 1}, Case{18, -5, 40, 1, 40}, Case{18, 31, 81, 30, 80}, Case{14, 29, 2, 25, 2},
                 Case{6, 100, -100, 25, 1}}) {
    SCOPED_TRACE(testing::Message() << c.Row << "," << c.Column << " in mode " << c.Mode);
    Enter(c.Mode);
    screen_.SetTextPosition(c.Row, c.Column);
    screen_.OutText("#");
    EXPECT_FALSE(CellIsBlank(Fb(), c.ShownRow, c.ShownColumn));
    EXPECT_EQ(LitPixels(Fb()).size(), LitInCell(Fb(), c.ShownRow, c.ShownColumn)) << "nothing is drawn elsewhere";
  }
}

TEST_F(FramebufferTest, TextCellHeightFollowsTheMode) {
  for (auto [mode, height] : {std::pair{6, 8}, {14, 8}, {18, 16}}) {
    Enter(mode);
    screen_.SetTextPosition(2, 1);
    screen_.OutText("\xE2\x96\x88");  // the full block fills its cell
    std::set<Pixel> want;
    // Text row 2 starts one cell height down, at y = 8 or 16. No text colour was set, so the block
    // appears in the mode's highest colour.
    for (int y = height; y < 2 * height; ++y)
      for (int x = 0; x < 8; ++x) want.emplace(x, y, Fb().HighestColour);
    EXPECT_EQ(LitPixels(Fb()), want) << mode;
  }
}

TEST_F(FramebufferTest, TextPastColumnEightyIsCutNotWrapped) {
  Enter(18);
  screen_.SetTextPosition(5, 79);
  screen_.OutText("ABCD");
  EXPECT_FALSE(CellIsBlank(Fb(), 5, 79));
  EXPECT_FALSE(CellIsBlank(Fb(), 5, 80));
  for (int column = 1; column <= 80; ++column) EXPECT_TRUE(CellIsBlank(Fb(), 6, column));
  // A and B take the last two columns; equal totals show that C and D left no pixel anywhere.
  EXPECT_EQ(LitPixels(Fb()).size(), LitInCell(Fb(), 5, 79) + LitInCell(Fb(), 5, 80));
}

TEST_F(FramebufferTest, WriteLineIsWhiteAndEndsTheLine) {
  Enter(18);
  screen_.SetTextColor(4);
  screen_.SetTextPosition(2, 71);
  screen_.WriteLine("OPCIONES");
  screen_.OutText("x");
  // WriteLine draws in 15 although the text colour is 4, and the check on the x below shows that 4
  // is still in force for OutText.
  for (int p : CellPixels(Fb(), 2, 71)) EXPECT_TRUE(p == 0 || p == 15);
  EXPECT_FALSE(CellIsBlank(Fb(), 2, 78));
  EXPECT_TRUE(CellIsBlank(Fb(), 2, 79));
  EXPECT_FALSE(CellIsBlank(Fb(), 3, 1)) << "the next text starts the following row";
  for (int p : CellPixels(Fb(), 3, 1)) EXPECT_TRUE(p == 0 || p == 4);
}

TEST_F(FramebufferTest, TypedTextIsDrawnThroughTheUnicodeTable) {
  Enter(18);
  screen_.SetTextPosition(1, 1);
  screen_.OutText("\xC3\xB1n\xC3\xA1?a\xFF");  // ñ n á ? a, then a byte that is no UTF-8
  auto cell = [&](int column) { return CellPixels(Fb(), 1, column); };
  EXPECT_NE(cell(1), cell(2)) << "ñ is not n";
  EXPECT_NE(cell(1), cell(4)) << "ñ is not the unknown-character glyph";
  EXPECT_NE(cell(3), cell(5)) << "á is not a";
  EXPECT_NE(cell(3), cell(4));
  EXPECT_FALSE(CellIsBlank(Fb(), 1, 6)) << "the stray byte shows as one unknown character";
  EXPECT_TRUE(CellIsBlank(Fb(), 1, 7)) << "each character takes one cell";
}

// The recording compares only the touched area with the frame before, so
// a pixel changed outside it would be missing from the animation: every
// operation that draws touches all it changed, and recording a frame
// empties the area.
TEST_F(FramebufferTest, EveryPixelADrawingChangesLiesInTheTouchedArea) {
  // The lambdas capture nothing, so they convert to plain function pointers; each gets the screen
  // as its argument.
  const struct {
    const char* What;
    void (*Draw)(HeadlessScreen&);
  } cases[] = {
      {"pixel", [](HeadlessScreen& s) { s.PutPixel(17, 9); }},
      {"line",
       [](HeadlessScreen& s) {
         s.MoveTo(-5000, 30);
         s.LineTo(9000, 400);
       }},
      {"border", [](HeadlessScreen& s) { s.Rectangle(20, 30, 200, 90, false); }},
      {"fill in a viewport",
       [](HeadlessScreen& s) {
         // Only x 100 to 300 and y 50 to 55 can change here, since the rectangle is cut to the
         // viewport.
         s.SetViewport(100, 50, 300, 70);
         s.Rectangle(-10, -10, 500, 5, true);
       }},
      {"text",
       [](HeadlessScreen& s) {
         // Three letters fit in columns 78 to 80 of the last row and the fourth is cut, so this
         // draws right up to the screen's corner.
         s.SetTextPosition(30, 78);
         s.OutText("abcd");
       }},
      {"line of text",
       [](HeadlessScreen& s) {
         s.SetTextPosition(3, 1);
         s.WriteLine("OPCIONES");
       }},
      {"mode", [](HeadlessScreen& s) { s.SetVideoMode(14); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Enter(18);
    screen_.Rectangle(0, 0, 639, 479, true);  // a white screen: a black pixel drawn shows too
    screen_.SetColor(3);
    screen_.RecordFrame(kChangedPicture);
    EXPECT_LT(Fb().Touched.X2, Fb().Touched.X1) << "a recorded frame leaves nothing touched";
    // This must be a copy: Fb() gives a reference, through which the drawing would show.
    const std::vector<std::uint8_t> before = Fb().Pixels;
    c.Draw(screen_);
    const PictureArea& t = Fb().Touched;
    int changed = 0, outside = 0;
    for (int y = 0; y < Fb().Height; ++y)
      for (int x = 0; x < Fb().Width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * Fb().Width + x;
        // The mode case shrinks the picture to 200 rows, but the width stays 640, so an index
        // still means the same place. Pixels past the end of the old picture would count as
        // changed.
        if (i < before.size() && Fb().Pixels[i] == before[i]) continue;
        ++changed;
        if (x < t.X1 || x > t.X2 || y < t.Y1 || y > t.Y2) ++outside;
      }
    // Without this a case that drew nothing would pass.
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
  }
  // The loop would also accept an area that always covered the whole screen; this checks that it
  // is no larger than needed.
  Enter(18);
  screen_.RecordFrame(kChangedPicture);
  screen_.PutPixel(5, 6);
  EXPECT_EQ(Fb().Touched.X1, 5);
  EXPECT_EQ(Fb().Touched.Y1, 6);
  EXPECT_EQ(Fb().Touched.X2, 5);
  EXPECT_EQ(Fb().Touched.Y2, 6) << "one pixel touches only itself";
}

}  // namespace
}  // namespace screen
