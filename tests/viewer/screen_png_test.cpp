// The screen saved as a PNG, read back with the same library and compared
// pixel for pixel with the framebuffer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "tests/png_picture.h"
#include "tests/run_program.h"
#include "viewer/screen/headless_screen.h"

namespace screen {
namespace {

using testing_support::FolderEntries;
using testing_support::Picture;
using testing_support::ReadPicture;
using testing_support::TempDir;

// Something of every colour, text and clipped shapes.
void DrawSample(Screen& s) {
  // Sixteen bars, each 20 pixels wide: colour 15 covers x 300 to 319. They are drawn before the
  // viewport is set, so it cannot clip them.
  for (int c = 0; c < 16; ++c) {
    s.SetColor(c);
    s.Rectangle(c * 20, 0, c * 20 + 19, 30, 1);
  }
  s.SetViewport(3, 3, 548, 162);
  s.SetColor(9);
  // The line runs from x -10 to 600, beyond both sides of a viewport 546 pixels wide, so it is
  // clipped at each end.
  s.MoveTo(-10, 100);
  s.LineTo(600, 40);
  s.SetTextPosition(10, 3);
  s.SetTextColor(14);
  s.OutText("Hola, ñandú");
}

// Saves the screen under path as the viewer does: an output opened, the
// picture written into it, the output put in place.  1 on success; on
// failure 0, with errno saying why.
int SaveAs(Screen& s, const std::string& path) {
  common::AtomicOutput out;
  if (common::OpenOutput(out, path)) return 0;
  if (!s.SaveImage(out)) {
    // The error is copied out before the output is discarded and put into errno afterwards, since
    // the clean-up may change errno itself.
    const int error = out.Error;
    common::DiscardOutput(out);
    errno = error;
    return 0;
  }
  // CommitOutput returns 0 for success, the reverse of this function's result. A failure here
  // counts as a failed save even though the picture was written.
  return common::CommitOutput(out) == 0 ? 1 : 0;
}

TEST(PngWriter, SavesEachModeAtNativeSizeInItsPalette) {
  for (int mode : {6, 14, 18}) {
    SCOPED_TRACE(mode);
    // A new folder for each mode lets the listing at the end of the loop expect exactly one file.
    TempDir dir;
    HeadlessScreen s(nullptr);
    ASSERT_NE(s.SetVideoMode(mode), 0);
    DrawSample(s);
    ASSERT_EQ(SaveAs(s, dir / "shot.png"), 1);
    const Picture image = ReadPicture(dir / "shot.png");
    // Width 0 means that the picture could not be read. The test must stop then, because the loop
    // below indexes its pixels.
    ASSERT_NE(image.Width, 0) << "the PNG reads back";
    const Framebuffer& fb = s.Pixels();
    ASSERT_EQ(image.Width, 640);
    ASSERT_EQ(image.Height, mode == 18 ? 480 : 200);
    // Differences are counted instead of checked one by one: mode 18 has 307200 pixels, and a
    // wrong palette would otherwise report nearly as many failures.
    int mismatches = 0;
    for (int y = 0; y < fb.Height; ++y)
      for (int x = 0; x < fb.Width; ++x) {
        Rgb want = PaletteColour(fb, PhysicalPixel(fb, x, y));
        // Rows follow each other without gaps, three bytes to a pixel: in a picture 640 wide,
        // pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
        const std::uint8_t* got = &image.Rgb[(static_cast<std::size_t>(y) * image.Width + x) * 3];
        if (got[0] != want.R || got[1] != want.G || got[2] != want.B) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"shot.png"});
  }
}

TEST(PngWriter, ModeSixIsBlackAndWhite) {
  TempDir dir;
  HeadlessScreen s(nullptr);
  ASSERT_NE(s.SetVideoMode(6), 0);
  s.SetColor(1);
  s.PutPixel(5, 7);
  ASSERT_EQ(SaveAs(s, dir / "cga.png"), 1);
  const Picture image = ReadPicture(dir / "cga.png");
  ASSERT_NE(image.Width, 0) << "the PNG reads back";
  // Pixel (5, 7) starts at byte (7 * 640 + 5) * 3 = 13455; its right-hand neighbour, never drawn,
  // shows the background.
  const std::uint8_t* lit = &image.Rgb[(7 * 640 + 5) * 3];
  EXPECT_EQ(std::vector<int>(lit, lit + 3), (std::vector<int>{255, 255, 255}));
  const std::uint8_t* dark = &image.Rgb[(7 * 640 + 6) * 3];
  EXPECT_EQ(std::vector<int>(dark, dark + 3), (std::vector<int>{0, 0, 0}));
}

TEST(PngWriter, ReplacesAnOldFileWhole) {
  TempDir dir;
  // The old bytes are no PNG, so a picture that reads back can only come from the new save.
  testing_support::WriteFileBytes(dir / "shot.png", std::string(100000, 'x'));
  HeadlessScreen s(nullptr);
  ASSERT_NE(s.SetVideoMode(18), 0);
  ASSERT_EQ(SaveAs(s, dir / "shot.png"), 1);
  EXPECT_NE(ReadPicture(dir / "shot.png").Width, 0) << "the PNG reads back";
}

TEST(PngWriter, FailuresLeaveNoFileBehind) {
  TempDir dir;
  HeadlessScreen s(nullptr);
  // The folder accepts the output, and it is SaveImage that fails, so this takes the path through
  // DiscardOutput.
  EXPECT_EQ(SaveAs(s, dir / "before.png"), 0) << "no graphics mode yet";
  ASSERT_NE(s.SetVideoMode(18), 0);
  EXPECT_EQ(SaveAs(s, dir / "missing/shot.png"), 0);
  std::filesystem::create_directory(dir / "taken");
  testing_support::WriteFileBytes(dir / "taken/inside", "x");
  EXPECT_EQ(SaveAs(s, dir / "taken"), 0) << "a folder holds the name";
  // Three failed saves have gone before: neither before.png nor a temporary file may remain beside
  // the folder.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"taken"});
  EXPECT_EQ(SaveAs(s, ""), 0);
}

// A name that stands for a device is written through, never replaced: a
// full device fails the save and stays the device it was.
TEST(PngWriter, ADeviceIsWrittenInPlace) {
  TempDir dir;
  // On Linux, /dev/full refuses every write for lack of space, while /dev/null accepts everything.
  ASSERT_EQ(symlink("/dev/full", (dir / "full").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir / "null").c_str()), 0);
  HeadlessScreen s(nullptr);
  ASSERT_NE(s.SetVideoMode(18), 0);
  EXPECT_EQ(SaveAs(s, dir / "full"), 0);
  EXPECT_EQ(SaveAs(s, dir / "null"), 1);
  for (const char* name : {"full", "null"}) {
    struct stat st;
    // lstat looks at the link itself and stat at what it leads to. A save that renamed a new file
    // over the name would leave a regular file, and the first check would fail.
    ASSERT_EQ(lstat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
  }
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"full", "null"})) << "no temporary file is left";
}

TEST(PngWriter, UnwritableFolderFails) {
  // Root may write whatever the permission bits say, so the test needs an ordinary account.
  const testing_support::Unprivileged who = testing_support::UnprivilegedAccount();
  if (!who.Found) GTEST_SKIP() << "no unprivileged account to run as (no user \"nobody\")";
  TempDir dir;
  // The other account must be able to pass through the outer folder; otherwise EACCES could come
  // from there and not from "locked".
  chmod(dir.Path().c_str(), 0755);
  std::filesystem::create_directory(dir / "locked");
  chmod((dir / "locked").c_str(), 0555);
  // The account is changed in a child, so the test process keeps its own rights. The codes 10, 11
  // and 12 tell which step failed.
  const int saved = testing_support::RunInChild([&] {
    if (testing_support::BecomeUnprivileged(who)) return 10;
    HeadlessScreen s(nullptr);
    if (s.SetVideoMode(14) == 0) return 11;
    // Cleared so that an EACCES left by an earlier call cannot pass for the save's own.
    errno = 0;
    const int result = SaveAs(s, dir / "locked/shot.png");
    return result == 0 && errno == EACCES ? 0 : 12;
  });
  EXPECT_EQ(saved, 0) << "the save must fail with EACCES";
  EXPECT_TRUE(FolderEntries(dir / "locked").empty());
  chmod((dir / "locked").c_str(), 0755);
}

}  // namespace
}  // namespace screen
