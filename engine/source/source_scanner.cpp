#include "engine/source/source_scanner.h"

#include <cmath>
#include <cstdio>

#include "common/character_class.h"
#include "common/integer_conversion.h"
#include "common/keyword_table.h"
#include "common/real_text.h"
#include "engine/physics/laws.h"

namespace engine {

namespace {

constexpr int kCtrlZ = 26;

struct Keyword {
  const char* Name;
  TokenCode Code;
  double Value;  // what CurrentNumber becomes when the word is found
};

// The words of the source language.  The named constants are number
// tokens whose value is a law code (or yes/no for SinInteraccion); every
// law's own name is looked up in the law table after these.
constexpr Keyword KeywordTable[] = {
    {"DefEntorno", kDefEntorno, 0},
    {"DefSistema", kDefSistema, 0},
    {"Tiempo", kTiempo, 0},
    {"IncTemporal", kIncTemporal, 0},
    {"SpaceDimension", kSpaceDimension, 0},
    {"NumCampos", kNumCampos, 0},
    {"NumBodys", kNumBodys, 0},
    {"SinInteraccion", kSinInteraccion, 0},
    {"Null", kNumber, kLawNull},
    {"Si", kNumber, 1},
    {"No", kNumber, 0},
    {"Todos", kTodos, 0},
};

// Room for an identifier's text; longer ones are read whole and reported
// with this many characters.
constexpr int kIdentifierMax = 29;

// Error lines written in one block; the errors after them are counted
// but not written.
constexpr std::int64_t kShownErrors = 1000;

using common::IsDigit;
using common::IsLetter;

bool IsPunctuation(int c) { return c == '=' || c == '{' || c == '}' || c == ';' || c == ','; }
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// The token code of an identifier; an unknown one is reported and counted.
TokenCode LookupKeyword(SourceScanner& s, const char* text) {
  if (const Keyword* k = common::FindKeyword(KeywordTable, text)) {
    s.CurrentNumber = static_cast<float>(k->Value);
    return k->Code;
  }
  if (const LawRow* law = common::FindKeyword(Laws(), text)) {
    s.CurrentNumber = law->Code;
    return kNumber;
  }
  if (CountError(s))
    std::fprintf(s.Console, " ERROR %s(%lld)  - Token '%s' desconocido\n ", s.SourceName,
                 static_cast<long long>(s.LineNumber), text);
  return kUnknownToken;
}

// Collects an identifier that starts with c; characters past the room of
// the buffer are read and dropped so the word ends where the file says.
TokenCode ReadIdentifier(SourceScanner& s, int c) {
  char text[kIdentifierMax + 1];
  int length = 0;
  while (IsLetter(c) || IsDigit(c)) {
    if (length < kIdentifierMax) text[length++] = static_cast<char>(c);
    c = ReadSourceByte(*s.Input);
  }
  PutBackSourceByte(*s.Input, c);
  text[length] = '\0';
  return LookupKeyword(s, text);
}

// Characters of a number shown in a warning; a longer one is cut.
constexpr std::size_t kShownNumber = 24;

// A number beyond single precision is read as an infinity, and one too
// small for it as 0: whatever it was meant for, it is not that any more.
void WarnIfLost(const SourceScanner& s, const common::RealTextMatcher& m, const std::string& text, float value) {
  const bool lost = std::isinf(value) || (value == 0.0f && m.KeptCount > 0);
  if (!lost) return;
  const std::string shown = text.size() > kShownNumber ? text.substr(0, kShownNumber) + "..." : text;
  Warn(s, s.LineNumber,
       shown + " no cabe en un real de precision simple: se lee como " +
           (value == 0.0f ? "0"
            : value < 0   ? "-inf"
                          : "inf"));
}

// A number as formatted input reads it; without a digit CurrentNumber
// keeps its value and the token is a number all the same.
TokenCode ReadNumber(SourceScanner& s) {
  common::RealTextMatcher m;
  common::StartReal(m);
  std::string text;  // its first characters, for a warning
  int c = ReadSourceByte(*s.Input);
  while (c >= 0 && common::FeedReal(m, c)) {
    if (text.size() <= kShownNumber) text += static_cast<char>(c);
    c = ReadSourceByte(*s.Input);
  }
  PutBackSourceByte(*s.Input, c);
  if (common::FinishReal(m, s.CurrentNumber)) WarnIfLost(s, m, text, s.CurrentNumber);
  return kNumber;
}

// Skips a comment whose '/' has been read.  Returns 0 when it closed, 1
// when the file ended inside it.
int SkipComment(SourceScanner& s) {
  int c = ReadSourceByte(*s.Input);
  if (c != '*') {
    std::fputs(" '/' sin '*'; Comentario\n", s.Console);
    if (c == '\n') common::CountOne(s.LineNumber);
    if (c < 0) return 1;
  }
  int afterStar = 0;
  for (;;) {
    c = ReadSourceByte(*s.Input);
    if (c < 0) return 1;
    if (c == '\n') common::CountOne(s.LineNumber);
    if (afterStar && c == '/') return 0;
    afterStar = c == '*';
  }
}

}  // namespace

void Warn(const SourceScanner& s, std::int64_t line, const std::string& text) {
  if (s.Warnings == nullptr) return;
  std::fprintf(s.Warnings, " AVISO: %s(%lld)  - %s\n", s.SourceName, static_cast<long long>(line), text.c_str());
  std::fflush(s.Warnings);
}

bool CountError(SourceScanner& s) {
  common::CountOne(s.ErrorCount);
  if (s.ErrorCount <= kShownErrors) return true;
  if (s.ErrorCount == kShownErrors + 1) std::fputs(" ERROR - Demasiados errores; no se muestran mas\n", s.Console);
  return false;
}

void StartScanner(SourceScanner& s, SourceInput& in, const std::string& sourceName, std::FILE* console) {
  s.Input = &in;
  s.SourceName = sourceName.c_str();
  s.Console = console;
  s.LineNumber = 1;
  s.ErrorCount = 0;
  s.CommentUnclosed = false;
}

TokenCode NextToken(SourceScanner& s) {
  for (;;) {
    if (s.CommentUnclosed) return kEndOfInput;
    int c = ReadSourceByte(*s.Input);
    if (c < 0) return kEndOfInput;
    if (c == kCtrlZ) {
      // Put back so that every later call ends the input too.
      PutBackSourceByte(*s.Input, c);
      return kEndOfInput;
    }
    if (IsPunctuation(c)) return static_cast<TokenCode>(c);
    if (IsLetter(c)) return ReadIdentifier(s, c);
    if (IsDigit(c) || c == '-') {
      PutBackSourceByte(*s.Input, c);
      return ReadNumber(s);
    }
    if (c == '\n') {
      common::CountOne(s.LineNumber);
      continue;
    }
    if (IsBlank(c)) continue;
    if (c == '/') {
      if (SkipComment(s)) {
        std::fputs(" ERROR - Comentario sin fin\n", s.Console);
        s.CommentUnclosed = true;
        return kEndOfInput;
      }
      continue;
    }
    return kUnknownToken;
  }
}

int Expect(SourceScanner& s, TokenCode expected) {
  if (s.CurrentToken == expected) {
    s.CurrentToken = NextToken(s);
    return 0;
  }
  if (CountError(s))
    std::fprintf(s.Console, " ERROR: %s(%lld)  - Se esperaba '%c'\n", s.SourceName,
                 static_cast<long long>(s.LineNumber), static_cast<unsigned char>(expected & 0xFF));
  return 1;
}

}  // namespace engine
