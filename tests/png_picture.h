// A PNG the viewer saved, read back as RGB by libpng, for end-to-end tests
// that look at the screen a session left.
#pragma once

#include <png.h>

#include <string>
#include <vector>

namespace testing_support {

struct Picture {
  int Width = 0, Height = 0;  // 0 when the file could not be read
  std::vector<unsigned char> Rgb;
  bool Lit(int x, int y) const {
    const unsigned char* p = &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
};

inline Picture ReadPicture(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr)) {
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
  } else {
    picture.Rgb.clear();
  }
  return picture;
}

}  // namespace testing_support
