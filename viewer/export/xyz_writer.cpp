/*
 * Formats the frames into one text buffer and hands it to the stream in blocks of about 64 KiB.
 * Numbers go through to_chars, which ignores the locale, so the decimal separator is a point.
 * WriteXyzExport leaves committing the output to its caller.
 */
#include "viewer/export/xyz_writer.h"

#include <charconv>
#include <string>

#include "viewer/loading/frame_store.h"

namespace viewer {
namespace {

constexpr int kSignificantDigits = 9;  // enough for a single-precision value to read back exactly
constexpr std::size_t kFlushBytes = 1 << 16;

void AppendInteger(std::string& text, long long value) {
  // A long long needs at most 20 characters, sign included, so ec is not checked.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end);
}

// As printf's "%.9g" writes it.
void AppendReal(std::string& text, double value) {
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, kSignificantDigits);
  text.append(digits, end);
}

int Flush(std::string& text, std::FILE* out) {
  std::size_t written = std::fwrite(text.data(), 1, text.size(), out);
  bool whole = written == text.size();
  text.clear();
  return whole ? 0 : 1;
}

}  // namespace

int WriteXyz(const FrameStore& store, const ViewerEnvironment& e, std::FILE* out) {
  const int coordinates = KeptCoordinates(e);
  std::string text;
  text.reserve(kFlushBytes + 4096);
  for (std::int32_t f = 0; f < store.StoredFrames; ++f) {
    AppendInteger(text, e.NumBodys);
    text += "\nProperties=body:S:1:pos:R:3 Time=";
    // Frame 3 with Steep 10 and IncTemporal 0.5 gives Time=15; starting from a double keeps the
    // product from overflowing an integer.
    AppendReal(text, static_cast<double>(f) * e.Steep * static_cast<double>(e.IncTemporal));
    text += '\n';
    for (int b = 0; b < e.NumBodys; ++b) {
      text += 'B';
      AppendInteger(text, b);
      for (int d = 0; d < 3; ++d) {
        text += ' ';
        // With two kept coordinates, d = 2 must not reach the store: that index is the next body's
        // first coordinate.
        AppendReal(text, d < coordinates ? FrameElement(store, e, f, b, d) : 0.0f);
      }
      text += '\n';
      if (text.size() >= kFlushBytes && Flush(text, out)) return 1;
    }
  }
  return Flush(text, out);
}

bool WriteXyzExport(const FrameStore& store, const ViewerEnvironment& e, common::AtomicOutput& out) {
  std::FILE* stream = common::OutputStream(out);
  return stream != nullptr && WriteXyz(store, e, stream) == 0;
}

}  // namespace viewer
