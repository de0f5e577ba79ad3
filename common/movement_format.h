// The movement file, defined once for the engine that writes it and the
// viewer that reads it: its words and their token codes, and the exact
// text of its layout.  Every line ends with CR LF, which the texts hold
// themselves.  A file is:
//
//   DefEntorno =            the environment block: one entry per line,
//   {                       " KEY = VALUE;" with the '=' in column 17
//    IncTemporal    = 0.5;
//    Ciclos         = 3;
//    NumBodys       = 2;
//    SpaceDimension = 2;
//   }
//                           two empty lines
//   MovSistema = {          the movement block: one frame a line,
//   {{0,0},{1,0}},          each but the last followed by ','
//   ...
//   {{0.25,0},{0.75,0}}
//                }          thirteen blanks and the closing brace, no
//                           line end after it
//
// A reader takes more than the engine writes: blanks, tabs and line ends
// anywhere between tokens, keys in any order, a Steep key, numbers with
// exponents of any length; Ctrl-Z or the end of the file ends the input.
#pragma once

#include <cstdint>
#include <string_view>

namespace common::movement {

using TokenCode = std::int16_t;

// The token codes of the file's words, and of a number.
constexpr TokenCode kDefEntorno = 255;
constexpr TokenCode kMovSistema = 254;
constexpr TokenCode kNumBodys = 253;
constexpr TokenCode kSpaceDimension = 251;
constexpr TokenCode kIncTemporal = 250;
constexpr TokenCode kCiclos = 249;
constexpr TokenCode kNumber = 248;
constexpr TokenCode kSteep = 247;  // a frame step the engine never writes

struct Word {
  const char* Name;
  TokenCode Code;
};

// The words in the order a reader searches them.
constexpr Word kWords[] = {
    {"DefEntorno", kDefEntorno},
    {"MovSistema", kMovSistema},
    {"Ciclos", kCiclos},
    {"IncTemporal", kIncTemporal},
    {"SpaceDimension", kSpaceDimension},
    {"NumBodys", kNumBodys},
    {"Steep", kSteep},
};

// The name of a word's code.
constexpr std::string_view NameOf(TokenCode code) {
  for (const Word& w : kWords)
    if (w.Code == code) return w.Name;
  return {};
}

// The byte that ends the input wherever it stands, as the file's end does.
constexpr int kEndOfInputByte = 26;

// The layout, in the order the engine writes it.
constexpr char kEnvironmentOpening[] = "DefEntorno =\r\n{\r\n";
// The keys of the environment block as the engine writes them, in order.
constexpr TokenCode kWrittenKeys[] = {kIncTemporal, kCiclos, kNumBodys, kSpaceDimension};
// An entry is " ", the key padded with blanks to this width, "= ", the
// value and ";\r\n".
constexpr std::size_t kKeyWidth = 15;
constexpr char kEntryEnd[] = ";\r\n";
constexpr char kEnvironmentClosing[] = "}\r\n\r\n";
constexpr char kMovementOpening[] = "\r\nMovSistema = {\r\n";
constexpr char kFrameSeparator[] = ",\r\n";  // after every frame but the last
constexpr char kMovementClosing[] = "\r\n             }";
// A frame is '{', its bodies separated by ',', '}'; a body is '{', its
// coordinates separated by ',', '}'; no blank anywhere.
constexpr char kOpenGroup = '{';
constexpr char kCloseGroup = '}';
constexpr char kItemSeparator = ',';

}  // namespace common::movement
