/*
 * Counts the whole line byte by byte while storing at most keep bytes.
 */
#include "common/line_input.h"

namespace common {

bool ReadKeptLine(std::FILE* in, std::string& line, std::size_t keep) {
  line.clear();
  int c = std::getc(in);
  if (c == EOF) return false;
  std::size_t length = 0;
  for (; c != EOF && c != '\n'; c = std::getc(in), ++length)
    if (line.size() < keep) line.push_back(static_cast<char>(c));
  // With keep 3, "ab\rX" has length 4 but size 3, so its carriage return stays.
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace common
