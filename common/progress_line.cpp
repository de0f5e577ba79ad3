/*
 * Caches the formatted text in the caller's ProgressLine, so calls between two percentage changes
 * only write the same bytes again.
 */
#include "common/progress_line.h"

namespace common {

int ProgressPercent(std::int64_t done, std::int64_t total) {
  return total > 0 ? static_cast<int>(done * 100 / total) : 0;
}

void ShowProgress(ProgressLine& line, std::int64_t done, std::int64_t total, std::FILE* out) {
  const int percent = ProgressPercent(done, total);
  // Percent starts at -1, so a first call at 0 percent still fills Text.
  if (percent != line.Percent) {
    line.Percent = percent;
    const int length = std::snprintf(line.Text, sizeof line.Text, line.Format, percent);
    line.Length = length < 0 ? 0 : static_cast<std::size_t>(length);
    std::fwrite(line.Text, 1, line.Length, out);
    std::fflush(out);
    return;
  }
  std::fwrite(line.Text, 1, line.Length, out);
}

}  // namespace common
