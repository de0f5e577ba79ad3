// The source scanner: turns the source file into tokens for the parser,
// skips blanks and comments, counts lines and reports unknown words and
// unmet expectations with the file name and line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/source/source_input.h"

namespace engine {

// The code of a token: the character itself for punctuation, and these.
using TokenCode = std::int16_t;
constexpr TokenCode kEndOfInput = -1;
constexpr TokenCode kUnknownToken = 0;
constexpr TokenCode kTodos = 246;
constexpr TokenCode kSinInteraccion = 247;
constexpr TokenCode kNumber = 248;
constexpr TokenCode kTiempo = 249;
constexpr TokenCode kIncTemporal = 250;
constexpr TokenCode kSpaceDimension = 251;
constexpr TokenCode kNumCampos = 252;
constexpr TokenCode kNumBodys = 253;
constexpr TokenCode kDefSistema = 254;
constexpr TokenCode kDefEntorno = 255;

// What the scanner reads, where it reports, and what it knows between
// tokens.  The parser looks at CurrentToken and CurrentNumber directly.
struct SourceScanner {
  SourceInput* Input = nullptr;  // the source file, opened by the run
  const char* SourceName = "";   // named in every error message
  std::FILE* Console = stdout;   // where the messages go
  // Where the warnings go: a source that reads but very likely not as
  // meant.  nullptr: not shown.
  std::FILE* Warnings = stderr;
  bool ShowsProgress = true;  // the progress line of DefSistema's bodies
  TokenCode CurrentToken = 0;
  float CurrentNumber = 0.0f;
  // Line numbers and error counts are 64-bit and never wrap (they stop at
  // their largest value): a count that wrapped to 0 would pass a bad block.
  std::int64_t LineNumber = 0;
  std::int64_t ErrorCount = 0;
  bool CommentUnclosed = false;  // once set, the input has ended for good
};

// " AVISO: NAME(LINE)  - TEXT" on the warnings stream: the source reads,
// but very likely not as its author meant.  Not counted as an error.
void Warn(const SourceScanner& s, std::int64_t line, const std::string& text);

// Counts one more error and answers whether its line is to be written.
// Once the first thousand have been, one line says so and the rest are only
// counted.  (ErrorCount starts each block at 0: a block with errors ends
// the run.)
bool CountError(SourceScanner& s);

// Starts reading in from where it stands, at line 1 with no error counted,
// naming sourceName in the messages written on console.
void StartScanner(SourceScanner& s, SourceInput& in, const std::string& sourceName, std::FILE* console);

// The next token of the source file.
TokenCode NextToken(SourceScanner& s);

// 0 and the next token made current when the current token is expected;
// otherwise the expectation message, one more error, 1.
int Expect(SourceScanner& s, TokenCode expected);

}  // namespace engine
