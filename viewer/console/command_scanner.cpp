#include "viewer/console/command_scanner.h"

#include <string_view>

#include "common/character_class.h"
#include "common/real_text.h"
#include "viewer/console/commands.h"

namespace viewer {
namespace {

constexpr int kWordBytes = 29;  // letters and digits of one word that fit
constexpr char kControlZ = 26;

using common::IsDigit;
using common::IsLetter;

// The character at ScanPosition; the end of the typed text reads as the
// zero byte that ends it, and scanning never moves beyond it.
char CharAt(const CommandScannerState& cs, int position) {
  return position < static_cast<int>(cs.ConsoleLine.size()) ? cs.ConsoleLine[position] : '\0';
}

TokenCode ScanWord(CommandScannerState& cs) {
  int start = cs.ScanPosition;
  while (IsLetter(CharAt(cs, cs.ScanPosition)) || IsDigit(CharAt(cs, cs.ScanPosition))) ++cs.ScanPosition;
  int length = cs.ScanPosition - start;
  if (length > kWordBytes) return 0;
  return LookupCommand(std::string_view(cs.ConsoleLine).substr(start, length));
}

// The number is read as formatted input reads it, but the scan moves on
// over the leading digits only: "12.5" leaves ".5" to scan, and "-3" leaves
// the "-" to be read again.
TokenCode ScanNumber(CommandScannerState& cs) {
  const std::string& line = cs.ConsoleLine;
  float value = 0.0f;
  bool valid = false;
  common::ScanRealText(line.data() + cs.ScanPosition, line.size() - cs.ScanPosition, value, valid);
  if (valid) cs.LastNumber = value;
  while (IsDigit(CharAt(cs, cs.ScanPosition))) ++cs.ScanPosition;
  return kCommandNumber;
}

}  // namespace

TokenCode NextCommandToken(CommandScannerState& cs) {
  for (;;) {
    const char c = CharAt(cs, cs.ScanPosition);
    if (c == kControlZ) {
      ++cs.ScanPosition;
      return kCommandEnd;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++cs.ScanPosition;
      continue;
    }
    switch (c) {
      case '=':
      case '{':
      case '}':
      case ';':
      case '(':
      case ')':
      case '"':
      case ',': ++cs.ScanPosition; return c;
      default: break;
    }
    if (IsLetter(c)) return ScanWord(cs);
    if (IsDigit(c) || c == '-') return ScanNumber(cs);
    if (c != '\0') ++cs.ScanPosition;
    return 0;
  }
}

int ExpectCommandToken(CommandScannerState& cs, TokenCode code) {
  if (cs.CurrentToken != code) return 1;
  cs.CurrentToken = NextCommandToken(cs);
  return 0;
}

}  // namespace viewer
