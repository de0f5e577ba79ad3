// A console font in the PSF1 format (the Linux console's own), with the
// Unicode table that maps characters to its glyphs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace screen {

struct PsfFont {
  int GlyphHeight = 0;               // rows of one glyph; glyphs are 8 pixels wide
  int GlyphCount = 0;                // 256 or 512
  std::vector<std::uint8_t> Glyphs;  // GlyphCount x GlyphHeight bytes, bit 7 leftmost
  // (code point, glyph) pairs sorted by code point.
  std::vector<std::pair<char32_t, std::uint16_t>> UnicodeMap;
  std::uint16_t UnknownGlyph = 0;  // drawn for characters the font lacks
  // The glyphs of the characters below 128, looked up once at load:
  // nearly all text is made of them.
  std::array<std::uint16_t, 128> AsciiGlyphs{};
};

// Reads a PSF1 font from memory.  Returns false when the bytes are not a
// PSF1 font with a Unicode table.
bool LoadPsfFont(const std::uint8_t* bytes, std::size_t size, PsfFont& font);

// The glyph that shows code point c.
std::uint16_t FindGlyph(const PsfFont& font, char32_t c);

// The font's row bits of one glyph.
const std::uint8_t* GlyphRows(const PsfFont& font, std::uint16_t glyph);

// The two fonts built into the viewer: 8 x 8 cells and 8 x 16 cells.
const PsfFont& BuiltinFont8();
const PsfFont& BuiltinFont16();

}  // namespace screen
