// Opening a file to be read: a file opens, a folder and a missing name are
// refused with their reasons.
#include "common/input_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/run_program.h"

namespace {

TEST(InputFile, OpensFilesAndRefusesFoldersAndMissingNames) {
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir / "a.txt", "x");
  const struct {
    std::string Name;
    int Error;  // 0: opened
  } cases[] = {{dir / "a.txt", 0}, {dir.Path(), EISDIR}, {dir / "missing.txt", ENOENT}};
  for (const auto& c : cases) {
    int error = -1;
    std::FILE* file = common::OpenInputFile(c.Name, error);
    if (c.Error == 0) {
      ASSERT_NE(file, nullptr) << c.Name;
      EXPECT_EQ(std::fgetc(file), 'x');
      std::fclose(file);
    } else {
      EXPECT_EQ(file, nullptr) << c.Name;
      EXPECT_EQ(error, c.Error) << c.Name;
    }
  }
}

}  // namespace
