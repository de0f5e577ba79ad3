#include "viewer/movement_scanner.h"

#include <charconv>

#include "common/real_text.h"

namespace viewer {

namespace {

constexpr int kEndOfFileByte = 26;  // Ctrl-Z ends the input like the file's end

inline int IsDigit(int c) { return c >= '0' && c <= '9'; }
inline int IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline int FoldCase(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

void SetToken(Viewer& v, TokenCode code) { v.MovementScanner.CurrentToken = code; }

// The length of the number text at the start of p[0..n), by the grammar
// of common::FeedReal.  Returns 0 when the text may go on past n (the
// caller then reads it byte by byte), 1 when it ends inside the bytes.
int MatchNumberInBuffer(const unsigned char* p, std::size_t n, std::size_t& used, int& digits) {
  std::size_t i = 0;
  digits = 0;
  if (i < n && p[i] == '-') ++i;
  while (i < n && IsDigit(p[i])) ++i, ++digits;
  if (i < n && p[i] == '.') {
    ++i;
    while (i < n && IsDigit(p[i])) ++i, ++digits;
  }
  if (i < n && digits > 0 && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    while (i < n && IsDigit(p[i])) ++i;
  }
  used = i;
  return i < n;
}

// A number whose first byte, first, has been read.  When that byte came
// straight from the buffer the whole text is usually there too, and is
// converted in place; otherwise, and for values out of range, the text is
// read byte by byte through the shared matcher.  Both give the same value.
void ScanNumber(Viewer& v, int first, int inBuffer) {
  MovementInput& in = v.MovementFile;
  if (inBuffer) {
    const unsigned char* start = in.Buffer.data() + in.Position - 1;
    std::size_t used = 0;
    int digits = 0;
    if (MatchNumberInBuffer(start, in.Length - in.Position + 1, used, digits)) {
      const char* text = reinterpret_cast<const char*>(start);
      float value = 0.0f;
      if (digits == 0) {
        in.Position += used - 1;
        return;
      }
      if (std::from_chars(text, text + used, value).ec == std::errc()) {
        v.LastNumber = value;
        in.Position += used - 1;
        return;
      }
    }
  }
  common::RealTextMatcher m;
  common::StartReal(m);
  common::FeedReal(m, first);
  for (;;) {
    int c = ReadMovementByte(in);
    if (!common::FeedReal(m, c)) {
      PutBackMovementByte(in, c);
      break;
    }
  }
  common::FinishReal(m, v.LastNumber);
}

// A word whose first letter has been read.  A word too long to be a
// keyword is still read whole, so it gives a single token 0.
TokenCode ScanWord(Viewer& v, int first) {
  char word[kMovementWordBytes + 1];
  int length = 0;
  int c = first;
  while (IsLetter(c) || IsDigit(c)) {
    if (length < kMovementWordBytes) word[length] = static_cast<char>(c);
    ++length;
    c = ReadMovementByte(v.MovementFile);
  }
  PutBackMovementByte(v.MovementFile, c);
  if (length > kMovementWordBytes) return kUnknownToken;
  return LookupMovementKeyword(std::string_view(word, length));
}

}  // namespace

TokenCode LookupMovementKeyword(std::string_view word) {
  for (const MovementKeyword* k = MovementKeywordTable; k->Code != 0; ++k) {
    std::string_view name = k->Name;
    if (name.size() != word.size()) continue;
    std::size_t i = 0;
    while (i < word.size() && FoldCase(static_cast<unsigned char>(word[i])) == FoldCase(name[i])) ++i;
    if (i == word.size()) return k->Code;
  }
  return kUnknownToken;
}

void NextMovementToken(Viewer& v) {
  MovementInput& in = v.MovementFile;
  for (;;) {
    int inBuffer = in.PushedBack < 0 && in.Position < in.Length;
    int c = inBuffer ? in.Buffer[in.Position++] : ReadMovementByte(in);
    switch (c) {
      case ' ': case '\t': case '\r': case '\n':
        continue;
      case '=': case '{': case '}': case ';': case ',':
        SetToken(v, static_cast<TokenCode>(c));
        return;
      case -1:
      case kEndOfFileByte:
        SetToken(v, kEndOfInput);
        return;
      default:
        break;
    }
    if (IsDigit(c) || c == '-') {
      ScanNumber(v, c, inBuffer);
      SetToken(v, kNumberToken);
    } else if (IsLetter(c)) {
      SetToken(v, ScanWord(v, c));
    } else {
      SetToken(v, kUnknownToken);
    }
    return;
  }
}

int ExpectMovementToken(Viewer& v, TokenCode code) {
  if (v.MovementScanner.CurrentToken == code) {
    NextMovementToken(v);
    return 0;
  }
  std::fprintf(v.Console, " ERROR - Se esperaba '%c'", code & 0xFF);
  return 1;
}

}  // namespace viewer
