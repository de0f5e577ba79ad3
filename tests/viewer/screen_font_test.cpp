// Our PSF1 loader and the glyphs it finds for each character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/screen/psf_font.h"

namespace screen {
namespace {

// A font of 256 one-row glyphs (glyph g has the row bits g) followed by
// the given Unicode table entries, each a list of 16-bit values.
std::vector<std::uint8_t> SmallFont(const std::vector<std::vector<std::uint16_t>>& table) {
  std::vector<std::uint8_t> bytes = {0x36, 0x04, 0x02, 0x01};
  for (int g = 0; g < 256; ++g) bytes.push_back(static_cast<std::uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g < static_cast<int>(table.size()))
      for (std::uint16_t v : table[g]) bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    bytes.insert(bytes.end(), {0xFF, 0xFF});
  }
  return bytes;
}

TEST(PsfFont, BuiltInFontsLoadWithTheirLatinLetters) {
  for (const PsfFont* font : {&BuiltinFont8(), &BuiltinFont16()}) {
    ASSERT_EQ(font->GlyphCount, 512);
    ASSERT_EQ(font->Glyphs.size(), 512u * font->GlyphHeight);
    for (char32_t c : {U'A', U'?', U'ñ', U'á', U'Ñ', U'é', U'█'})
      EXPECT_NE(FindGlyph(*font, c), font->UnknownGlyph) << static_cast<unsigned>(c);
    EXPECT_NE(FindGlyph(*font, U'A'), FindGlyph(*font, U'B'));
    EXPECT_EQ(FindGlyph(*font, U'\U0001F600'), font->UnknownGlyph);
  }
  EXPECT_EQ(BuiltinFont8().GlyphHeight, 8);
  EXPECT_EQ(BuiltinFont16().GlyphHeight, 16);
}

TEST(PsfFont, TableMapsCodePointsSkipsSequencesAndFirstGlyphWins) {
  auto bytes = SmallFont({
      {'?'},                       // glyph 0
      {'a', 0x00E1},               // glyph 1 shows a and á
      {'b', 0xFFFE, 'x', 0x0301},  // glyph 2: b, and a sequence not drawn
      {'a'},                       // glyph 3 also claims a
  });
  PsfFont font;
  ASSERT_TRUE(LoadPsfFont(bytes.data(), bytes.size(), font));
  EXPECT_EQ(font.GlyphHeight, 1);
  EXPECT_EQ(font.GlyphCount, 256);
  EXPECT_EQ(FindGlyph(font, U'a'), 1);
  EXPECT_EQ(FindGlyph(font, U'á'), 1);
  EXPECT_EQ(FindGlyph(font, U'b'), 2);
  EXPECT_EQ(FindGlyph(font, U'x'), 0) << "x only appears inside a sequence";
  EXPECT_EQ(font.UnknownGlyph, 0) << "no replacement character, so the question mark";
  EXPECT_EQ(GlyphRows(font, 2)[0], 2);
}

TEST(PsfFont, ReplacementCharacterIsPreferredForUnknownCharacters) {
  auto bytes = SmallFont({{'?'}, {'a'}, {0xFFFD}});
  PsfFont font;
  ASSERT_TRUE(LoadPsfFont(bytes.data(), bytes.size(), font));
  EXPECT_EQ(FindGlyph(font, U'z'), 2);
}

TEST(PsfFont, RejectsWhatIsNotAFontWithATable) {
  auto good = SmallFont({{'a'}});
  auto badMagic = good;
  badMagic[0] = 0x72;
  auto noTable = good;
  noTable[2] = 0x00;
  auto noHeight = good;
  noHeight[3] = 0;
  std::vector<std::uint8_t> glyphsCut(good.begin(), good.begin() + 100);
  std::vector<std::uint8_t> tableCut(good.begin(), good.end() - 1);
  for (const auto* bytes : {&badMagic, &noTable, &noHeight, &glyphsCut, &tableCut}) {
    PsfFont font;
    EXPECT_FALSE(LoadPsfFont(bytes->data(), bytes->size(), font));
    EXPECT_TRUE(font.Glyphs.empty());
  }
  PsfFont font;
  EXPECT_FALSE(LoadPsfFont(good.data(), 2, font));
}

}  // namespace
}  // namespace screen
