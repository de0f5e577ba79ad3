/*
 * Turns the bytes of a PSF1 font into glyph rows plus a sorted map from code points to glyphs,
 * then answers lookups from them. Loading fills the map first, because the fallback glyph and the
 * ASCII table are both looked up in it. FindGlyph picks a glyph index and GlyphRows turns that
 * index into row bits. The built-in fonts go through the same loader on first use.
 */
#include "viewer/screen/psf_font.h"

#include <algorithm>

#include "viewer/screen/embedded_fonts.h"

namespace screen {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint16_t kTableSequenceStart = 0xFFFE;
constexpr std::uint16_t kTableGlyphEnd = 0xFFFF;
// Two magic bytes, the mode byte and the glyph height, in that order.
constexpr std::size_t kHeaderSize = 4;

std::uint16_t ReadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Reads the Unicode table: per glyph, single code points, then optional
// sequences (each after 0xFFFE) that we do not draw, then 0xFFFF.
bool ReadUnicodeTable(const std::uint8_t* table, std::size_t size, PsfFont& font) {
  std::size_t pos = 0;
  for (int glyph = 0; glyph < font.GlyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      // A table that ends before every glyph has its end mark fails the load; bytes after the last
      // mark are ignored.
      if (pos + 2 > size) return false;
      std::uint16_t value = ReadLe16(table + pos);
      pos += 2;
      if (value == kTableGlyphEnd) break;
      if (value == kTableSequenceStart) {
        inSequence = true;
      } else if (!inSequence) {
        font.UnicodeMap.emplace_back(value, static_cast<std::uint16_t>(glyph));
      }
    }
  }
  // The first glyph listed for a code point wins.
  std::stable_sort(font.UnicodeMap.begin(), font.UnicodeMap.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // For example, (65, 3), (65, 9), (66, 4) becomes (65, 3), (66, 4). The stable sort kept glyph 3
  // ahead of 9, and unique keeps the first of each run.
  auto last = std::unique(font.UnicodeMap.begin(), font.UnicodeMap.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; });
  font.UnicodeMap.erase(last, font.UnicodeMap.end());
  return true;
}

// Binary search, so the map must already be sorted. The pointer refers into the map and lasts only
// until the map changes.
const std::pair<char32_t, std::uint16_t>* FindMapping(const PsfFont& font, char32_t c) {
  auto it = std::lower_bound(font.UnicodeMap.begin(), font.UnicodeMap.end(), c,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
  if (it == font.UnicodeMap.end() || it->first != c) return nullptr;
  return &*it;
}

}  // namespace

bool LoadPsfFont(const std::uint8_t* bytes, std::size_t size, PsfFont& font) {
  font = PsfFont{};
  if (size < kHeaderSize || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1) return false;
  std::uint8_t mode = bytes[2];
  if ((mode & kPsf1ModeHasTable) == 0 || bytes[3] == 0) return false;
  PsfFont loaded;
  loaded.GlyphHeight = bytes[3];
  loaded.GlyphCount = (mode & kPsf1Mode512) ? 512 : 256;
  std::size_t glyphBytes = static_cast<std::size_t>(loaded.GlyphCount) * loaded.GlyphHeight;
  // The size is known to be at least 4 here, so the subtraction cannot wrap. With 256 glyphs of 16
  // rows, 4096 bytes must follow the header.
  if (size - kHeaderSize < glyphBytes) return false;
  loaded.Glyphs.assign(bytes + kHeaderSize, bytes + kHeaderSize + glyphBytes);
  if (!ReadUnicodeTable(bytes + kHeaderSize + glyphBytes, size - kHeaderSize - glyphBytes, loaded)) return false;
  // The replacement character when the font has one, else the question mark.
  if (const auto* m = FindMapping(loaded, U'\uFFFD')) {
    loaded.UnknownGlyph = m->second;
  } else if (const auto* q = FindMapping(loaded, U'?')) {
    loaded.UnknownGlyph = q->second;
  }
  // Runs after UnknownGlyph is chosen, since characters without a mapping copy it; it stays 0 when
  // the font has neither fallback.
  for (char32_t c = 0; c < loaded.AsciiGlyphs.size(); ++c) {
    const auto* m = FindMapping(loaded, c);
    loaded.AsciiGlyphs[c] = m ? m->second : loaded.UnknownGlyph;
  }
  // Only a fully loaded font reaches the caller; on any failure theirs stays empty.
  font = std::move(loaded);
  return true;
}

std::uint16_t FindGlyph(const PsfFont& font, char32_t c) {
  if (c < font.AsciiGlyphs.size()) return font.AsciiGlyphs[c];
  const auto* m = FindMapping(font, c);
  return m ? m->second : font.UnknownGlyph;
}

// The index is not checked and must be below GlyphCount. In a 16-row font, glyph 65 starts at byte
// 1040.
const std::uint8_t* GlyphRows(const PsfFont& font, std::uint16_t glyph) {
  return font.Glyphs.data() + static_cast<std::size_t>(glyph) * font.GlyphHeight;
}

namespace {

// The built-in fonts are fixed at build time and checked by the tests; were
// one not to load, it would stay empty and text would draw nothing.
PsfFont LoadBuiltin(const unsigned char* bytes, std::size_t size) {
  PsfFont font;
  LoadPsfFont(bytes, size, font);
  return font;
}

}  // namespace

// Loaded once, on the first call; later calls return the same object.
const PsfFont& BuiltinFont8() {
  static const PsfFont font = LoadBuiltin(kFontVga8, kFontVga8Size);
  return font;
}

const PsfFont& BuiltinFont16() {
  static const PsfFont font = LoadBuiltin(kFontVga16, kFontVga16Size);
  return font;
}

}  // namespace screen
