// The movement scanner: the tokens of a movement file.  Simpler than the
// engine's source scanner: no comments, no line numbers, and its message
// names neither file nor line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/movement_format.h"
#include "common/real_text.h"
#include "viewer/loading/movement_input.h"
#include "viewer/loading/token_code.h"

namespace viewer {

constexpr TokenCode kEndOfInput = -1;
constexpr TokenCode kUnknownToken = 0;
// The file's words and numbers, as the movement format defines them.
constexpr TokenCode kNumberToken = common::movement::kNumber;  // its value is in MovementScannerState::LastNumber
using common::movement::kCiclos;
using common::movement::kDefEntorno;
using common::movement::kIncTemporal;
using common::movement::kMovSistema;
using common::movement::kNumBodys;
using common::movement::kSpaceDimension;
using common::movement::kSteep;

// What the scanner knows between tokens.
struct MovementScannerState {
  TokenCode CurrentToken = 0;  // read ahead: the token the reader looks at
  float LastNumber = 0.0f;     // the latest number read; kept until the next one
  // The number in LastNumber read as a whole number, for the integer keys
  // of the environment block.
  common::WholeNumberText LastWhole;
  std::int64_t Mismatches = 0;  // reported in the block being read
};

// The code of the keyword equal to word, letters compared without regard
// to case; 0 when there is none.
TokenCode LookupMovementKeyword(std::string_view word);

// Reads the next token of in into s.CurrentToken (a number's value into
// s.LastNumber).
void NextMovementToken(MovementScannerState& s, MovementInput& in);

// The reader's quick lane through a position written without blanks, as
// the engine writes them.  Called with the position's opening '{' as the
// current token: takes it, then as many coordinates as are plain numbers
// each followed by its ',' (the last by '}'), storing each into
// LastNumber and, the first kept of them, into coordinates[d], and returns
// their count.  When it took all dimension of them it has taken the
// closing '}' too; either way the token after what it took is then
// current, just as if each had been expected in turn.
int ReadCoordinatesInPlace(MovementScannerState& s, MovementInput& in, float* coordinates, int kept, int dimension);

// When the current token is code, moves on to the next one and returns 0.
// Otherwise writes on console " ERROR - Se esperaba '%c'" (no line end)
// with the low byte of code (once a thousand have been written in the
// block, one " ERROR - Demasiados errores; no se muestran mas" instead,
// then nothing), keeps the current token and returns 1.
int ExpectMovementToken(MovementScannerState& s, MovementInput& in, std::FILE* console, TokenCode code);

// Whether the mismatches of the block are no longer written.
bool MismatchesSilenced(const MovementScannerState& s);

}  // namespace viewer
