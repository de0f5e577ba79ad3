/*
 * Gathers the mode's palette and hands it with the framebuffer's colour indices to libpng's
 * simplified API, which writes an indexed PNG to the caller's stream.
 */
#include "viewer/screen/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace screen {

bool WritePng(common::AtomicOutput& out, const Framebuffer& fb) {
  std::FILE* stream = common::OutputStream(out);
  if (stream == nullptr) return false;
  std::vector<png_byte> colourMap;
  // HighestColour is an index, so the loop includes it: a highest colour of 1 gives two entries,
  // six bytes.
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
  int written = png_image_write_to_stdio(&image, stream, 0, fb.Pixels.data(), fb.Width, colourMap.data());
  png_image_free(&image);
  return written != 0;
}

}  // namespace screen
