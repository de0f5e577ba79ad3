/*
 * The folder check runs on the stream already opened, so both concern one file.
 */
#include "common/input_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace common {

std::FILE* OpenInputFile(const std::string& name, int& error) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    error = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fileno(file), &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else
    return file;
  // The reason is already in error, since fclose may change errno.
  std::fclose(file);
  return nullptr;
}

}  // namespace common
