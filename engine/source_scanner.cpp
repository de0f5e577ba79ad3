#include "engine/source_scanner.h"

#include <cstdio>

#include "common/character_class.h"
#include "common/integer_conversion.h"
#include "common/real_text.h"
#include "engine/engine.h"

namespace engine {

namespace {

constexpr int kCtrlZ = 26;

using common::IsDigit;
using common::IsLetter;

int IsPunctuation(int c) { return c == '=' || c == '{' || c == '}' || c == ';' || c == ','; }
int IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }
// Collects an identifier that starts with c; characters past the room of
// the buffer are read and dropped so the word ends where the file says.
TokenCode ReadIdentifier(Engine& e, int c) {
  char text[kIdentifierMax + 1];
  int length = 0;
  while (IsLetter(c) || IsDigit(c)) {
    if (length < kIdentifierMax) text[length++] = static_cast<char>(c);
    c = ReadSourceByte(e.SourceFile);
  }
  PutBackSourceByte(e.SourceFile, c);
  text[length] = '\0';
  return LookupKeyword(e, text);
}

// A number as formatted input reads it; without a digit CurrentNumber
// keeps its value and the token is a number all the same.
TokenCode ReadNumber(Engine& e) {
  common::RealTextMatcher m;
  common::StartReal(m);
  int c = ReadSourceByte(e.SourceFile);
  while (c >= 0 && common::FeedReal(m, c)) c = ReadSourceByte(e.SourceFile);
  PutBackSourceByte(e.SourceFile, c);
  common::FinishReal(m, e.Scanner.CurrentNumber);
  return kNumber;
}

// Skips a comment whose '/' has been read.  Returns 0 when it closed, 1
// when the file ended inside it.
int SkipComment(Engine& e) {
  int c = ReadSourceByte(e.SourceFile);
  if (c != '*') {
    std::fputs(" '/' sin '*'; Comentario\n", e.Console);
    if (c == '\n') common::CountOne(e.Scanner.LineNumber);
    if (c < 0) return 1;
  }
  int afterStar = 0;
  for (;;) {
    c = ReadSourceByte(e.SourceFile);
    if (c < 0) return 1;
    if (c == '\n') common::CountOne(e.Scanner.LineNumber);
    if (afterStar && c == '/') return 0;
    afterStar = c == '*';
  }
}

}  // namespace

int CountError(Engine& e) {
  common::CountOne(e.Scanner.ErrorCount);
  if (e.Scanner.ErrorCount <= kShownErrors) return 1;
  if (e.Scanner.ErrorCount == kShownErrors + 1)
    std::fputs(" ERROR - Demasiados errores; no se muestran mas\n", e.Console);
  return 0;
}

TokenCode NextToken(Engine& e) {
  for (;;) {
    if (e.Scanner.CommentUnclosed) return kEndOfInput;
    int c = ReadSourceByte(e.SourceFile);
    if (c < 0) return kEndOfInput;
    if (c == kCtrlZ) {
      // Put back so that every later call ends the input too.
      PutBackSourceByte(e.SourceFile, c);
      return kEndOfInput;
    }
    if (IsPunctuation(c)) return static_cast<TokenCode>(c);
    if (IsLetter(c)) return ReadIdentifier(e, c);
    if (IsDigit(c) || c == '-') {
      PutBackSourceByte(e.SourceFile, c);
      return ReadNumber(e);
    }
    if (c == '\n') {
      common::CountOne(e.Scanner.LineNumber);
      continue;
    }
    if (IsBlank(c)) continue;
    if (c == '/') {
      if (SkipComment(e)) {
        std::fputs(" ERROR - Comentario sin fin\n", e.Console);
        e.Scanner.CommentUnclosed = 1;
        return kEndOfInput;
      }
      continue;
    }
    return kUnknownToken;
  }
}

int Expect(Engine& e, TokenCode expected) {
  if (e.Scanner.CurrentToken == expected) {
    e.Scanner.CurrentToken = NextToken(e);
    return 0;
  }
  if (CountError(e))
    std::fprintf(e.Console, " ERROR: %s(%lld)  - Se esperaba '%c'\n", e.SourceName.c_str(),
                 static_cast<long long>(e.Scanner.LineNumber), static_cast<unsigned char>(expected & 0xFF));
  return 1;
}

TokenCode LookupKeyword(Engine& e, const char* text) {
  for (const Keyword* k = KeywordTable; k->Code != 0; ++k) {
    if (common::SameWordIgnoringCase(k->Name, text)) {
      e.Scanner.CurrentNumber = static_cast<float>(k->Value);
      return k->Code;
    }
  }
  if (CountError(e))
    std::fprintf(e.Console, " ERROR %s(%lld)  - Token '%s' desconocido\n ", e.SourceName.c_str(),
                 static_cast<long long>(e.Scanner.LineNumber), text);
  return kUnknownToken;
}

}  // namespace engine
