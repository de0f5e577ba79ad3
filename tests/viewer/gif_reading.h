// An animated GIF read back with giflib's decoder, every frame composited
// onto the pictures before it as a viewer shows it, for the tests of the
// recording.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

struct GifFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;  // the rectangle the frame holds
  int Delay = -1;                                // hundredths of a second
  int Disposal = -1;
  int Transparent = NO_TRANSPARENT_COLOR;  // the index that leaves the picture before
  std::vector<std::uint8_t> Picture;       // the whole screen once this frame is drawn
};

struct Animation {
  bool Read = false;
  std::string Version;  // "GIF87a" or "GIF89a"
  int Width = 0, Height = 0;
  std::vector<GifColorType> Colours;  // the global colour table
  bool LoopsForEver = false;
  std::vector<GifFrame> Frames;
};

inline bool IsLoopForEver(const ExtensionBlock* blocks, int count) {
  for (int i = 0; i + 1 < count; ++i)
    if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
        std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount == 3 &&
        blocks[i + 1].Bytes[0] == 1 && blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0)
      return true;
  return false;
}

inline Animation ReadAnimation(const std::string& path) {
  Animation a;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
    return a;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot decode " << path << ": " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return a;
  }
  a.Read = true;
  a.Width = gif->SWidth;
  a.Height = gif->SHeight;
  if (gif->SColorMap != nullptr)
    a.Colours.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(a.Width) * a.Height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    if (IsLoopForEver(image.ExtensionBlocks, image.ExtensionBlockCount)) a.LoopsForEver = true;
    GifFrame frame;
    frame.Left = image.ImageDesc.Left;
    frame.Top = image.ImageDesc.Top;
    frame.Width = image.ImageDesc.Width;
    frame.Height = image.ImageDesc.Height;
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.Delay = control.DelayTime;
      frame.Disposal = control.DisposalMode;
      frame.Transparent = control.TransparentColor;
    }
    for (int y = 0; y < frame.Height; ++y)
      for (int x = 0; x < frame.Width; ++x) {
        int cx = frame.Left + x, cy = frame.Top + y;
        const std::uint8_t index = image.RasterBits[y * frame.Width + x];
        if (cx < a.Width && cy < a.Height && index != frame.Transparent)
          canvas[static_cast<std::size_t>(cy) * a.Width + cx] = index;
      }
    frame.Picture = canvas;
    a.Frames.push_back(std::move(frame));
  }
  if (IsLoopForEver(gif->ExtensionBlocks, gif->ExtensionBlockCount)) a.LoopsForEver = true;
  DGifCloseFile(gif, &error);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  char version[7] = {};
  if (file != nullptr && std::fread(version, 1, 6, file) == 6) a.Version = version;
  if (file != nullptr) std::fclose(file);
  return a;
}

// The number of frames of an animation, read as a stream (the frames'
// codes are skipped, not decoded), so that a long one needs no memory;
// -1 when giflib cannot read it to its end.
inline long CountGifFrames(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return -1;
  long frames = 0;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  int code = 0;
  GifByteType* block = nullptr;
  bool ok = true;
  while (ok && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
    if (record == IMAGE_DESC_RECORD_TYPE) {
      ok = DGifGetImageDesc(gif) == GIF_OK && DGifGetCode(gif, &code, &block) == GIF_OK;
      while (ok && block != nullptr) ok = DGifGetCodeNext(gif, &block) == GIF_OK;
      ++frames;
    } else if (record == EXTENSION_RECORD_TYPE) {
      ok = DGifGetExtension(gif, &code, &block) == GIF_OK;
      while (ok && block != nullptr) ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
    } else {
      ok = false;
    }
  }
  ok = ok && record == TERMINATE_RECORD_TYPE;
  DGifCloseFile(gif, &error);
  return ok ? frames : -1;
}

// A picture of height rows with each row twice, as 640 x 200 modes are
// recorded.
inline std::vector<std::uint8_t> RowsDoubled(const std::vector<std::uint8_t>& picture, int width, int height) {
  std::vector<std::uint8_t> doubled;
  for (int y = 0; y < height; ++y)
    for (int repeat = 0; repeat < 2; ++repeat)
      doubled.insert(doubled.end(), picture.begin() + y * width, picture.begin() + (y + 1) * width);
  return doubled;
}

}  // namespace testing_support
