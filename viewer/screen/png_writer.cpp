#include "viewer/screen/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace screen {
namespace {

// Creates a new file beside path that no one else is using; returns its
// stream and name, or nullptr.
std::FILE* CreateTemporaryBeside(const std::string& path, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE* file = fdopen(fd, "wb");
      if (file == nullptr) {
        close(fd);
        unlink(tempName.c_str());
      }
      return file;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

int WritePngStream(std::FILE* file, const Framebuffer& fb) {
  std::vector<png_byte> colourMap;
  for (int i = 0; i <= fb.HighestColour; ++i) {
    Rgb c = PaletteColour(fb, i);
    colourMap.insert(colourMap.end(), {c.R, c.G, c.B});
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(fb.Width);
  image.height = static_cast<png_uint_32>(fb.Height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(fb.HighestColour + 1);
  int written = png_image_write_to_stdio(&image, file, 0, fb.Pixels.data(), fb.Width,
                                         colourMap.data());
  png_image_free(&image);
  return written ? 0 : 1;
}

// A device or a pipe is written in place: renaming a file over it would
// put a picture where the device was.
int WriteInPlace(const std::string& path, const Framebuffer& fb) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 1;
  int failed = WritePngStream(file, fb);
  if (std::fflush(file) != 0 || std::ferror(file)) failed = 1;
  if (std::fclose(file) != 0) failed = 1;
  return failed;
}

}  // namespace

int WritePngFile(const std::string& path, const Framebuffer& fb) {
  if (fb.Mode < 0 || fb.Pixels.empty()) return 1;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return WriteInPlace(path, fb);
  std::string tempName;
  std::FILE* file = CreateTemporaryBeside(path, tempName);
  if (file == nullptr) return 1;
  int failed = WritePngStream(file, fb);
  if (std::fflush(file) != 0 || std::ferror(file)) failed = 1;
  if (std::fclose(file) != 0) failed = 1;
  if (!failed && std::rename(tempName.c_str(), path.c_str()) != 0) failed = 1;
  if (failed) unlink(tempName.c_str());
  return failed;
}

}  // namespace screen
