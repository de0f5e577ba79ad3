// The progress lines of both programs: a text with the share done in
// percent, written again for every item of a long task.  The text changes
// only with its percentage, so it is formatted only then and otherwise
// written again as it stands (formatting it for every record of a file of
// small records was a third of the load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace common {

// done * 100 / total, truncated, in 64 bits (done * 100 passes 2^31 for
// tasks of more than 21 million items); 0 when total is not positive.
int ProgressPercent(std::int64_t done, std::int64_t total);

struct ProgressLine {
  const char* Format;  // a printf format with one %d, the percentage
  int Percent = -1;    // the percentage Text shows; -1 before the first
  char Text[96] = {};
  std::size_t Length = 0;
};

// Writes the line for done of total items to out, and hands out's text
// to the system when the percentage changes: a watcher sees every change
// at once, and a run of short items is not a system call each.
void ShowProgress(ProgressLine& line, std::int64_t done, std::int64_t total, std::FILE* out);

}  // namespace common
