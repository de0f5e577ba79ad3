#include "viewer/screen/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "viewer/screen/framebuffer.h"

namespace screen {
namespace {

constexpr int kPaletteSize = 16;
constexpr int kBitsPerPixel = 4;
constexpr int kLastFrameDelay = 300;  // hundredths: the end stays three seconds
constexpr int kLongestDelay = 65535;  // hundredths: the field's 16 bits
constexpr int kShortestDelay = 2;

int WriteToStream(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* r = static_cast<GifRecording*>(gif->UserData);
  if (r->Out == nullptr) return length;  // stopped: the bytes are not wanted
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), r->Out));
}

bool Wrote(GifRecording& r, int giflibResult) {
  if (giflibResult == GIF_ERROR) r.Failed = 1;
  return !r.Failed;
}

// The rows and columns where the two pictures differ; empty (X2 < X1)
// when they are the same.  Only the touched area is compared: outside it
// they are the same.
PictureArea ChangedArea(const std::uint8_t* before, const IndexedPicture& after) {
  const int width = after.Width;
  const PictureArea& t = after.Touched;
  const int x1 = std::max(t.X1, 0), x2 = std::min(t.X2, width - 1);
  const int y1 = std::max(t.Y1, 0), y2 = std::min(t.Y2, after.Height - 1);
  PictureArea area;
  area.X1 = width;
  area.Y1 = after.Height;
  for (int y = y1; x1 <= x2 && y <= y2; ++y) {
    const std::uint8_t* b = before + static_cast<std::size_t>(y) * width;
    const std::uint8_t* a = after.Pixels + static_cast<std::size_t>(y) * width;
    if (std::memcmp(b + x1, a + x1, static_cast<std::size_t>(x2) - x1 + 1) == 0) continue;
    int left = x1, right = x2;
    while (b[left] == a[left]) ++left;
    while (b[right] == a[right]) --right;
    area.X1 = std::min(area.X1, left);
    area.X2 = std::max(area.X2, right);
    area.Y1 = std::min(area.Y1, y);
    area.Y2 = y;
  }
  return area;
}

// The header: the screen, the mode's colours, and the loop for ever.
void WriteHeader(GifRecording& r, int highestColour) {
  ColorMapObject* colours = GifMakeMapObject(kPaletteSize, nullptr);
  if (colours == nullptr) {
    r.Failed = 1;
    return;
  }
  for (int i = 0; i < kPaletteSize; ++i) {
    Rgb c = ModeColour(highestColour, i);
    colours->Colors[i] = GifColorType{c.R, c.G, c.B};
  }
  EGifSetGifVersion(r.Gif, true);
  int put = EGifPutScreenDesc(r.Gif, r.Width, r.Height * r.RowFactor, kBitsPerPixel, 0, colours);
  GifFreeMapObject(colours);
  if (!Wrote(r, put)) return;
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  Wrote(r, EGifPutExtensionLeader(r.Gif, APPLICATION_EXT_FUNC_CODE)) &&
      Wrote(r, EGifPutExtensionBlock(r.Gif, sizeof kApplication, kApplication)) &&
      Wrote(r, EGifPutExtensionBlock(r.Gif, sizeof kLoopForEver, kLoopForEver)) &&
      Wrote(r, EGifPutExtensionTrailer(r.Gif));
}

// A frame's control block: its delay (at most kLongestDelay), drawn over
// by the next frame, the index given transparent (none when -1).
bool WriteControl(GifRecording& r, int delay, int transparent) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
  GifByteType extension[4];
  std::size_t length = EGifGCBToExtension(&control, extension);
  return Wrote(r, EGifPutExtension(r.Gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
}

// A frame that changes nothing, its one pixel transparent, shown for delay.
void WriteEmptyFrame(GifRecording& r, int delay) {
  GifByteType pixel[1] = {0};
  WriteControl(r, delay, 0) && Wrote(r, EGifPutImageDesc(r.Gif, 0, 0, 1, 1, false, nullptr)) &&
      Wrote(r, EGifPutLine(r.Gif, pixel, 1));
}

// The pending frame: its delay, then its rectangle, each row as many
// times as the window shows it.  A delay the field cannot hold is shared
// out evenly between the frame and as few empty frames after it as it
// takes, so that no share falls below the shortest delay and the whole
// animation keeps the screen's clock.
void WritePendingFrame(GifRecording& r, std::int64_t delay) {
  r.Pending = false;
  if (r.Failed) return;
  const std::int64_t frames = std::max<std::int64_t>((delay + kLongestDelay - 1) / kLongestDelay, 1);
  const auto share = [&](std::int64_t i) { return static_cast<int>(delay / frames + (i < delay % frames)); };
  const PictureArea& a = r.PendingArea;
  const int width = a.X2 - a.X1 + 1;
  if (!WriteControl(r, share(0), r.PendingTransparent) ||
      !Wrote(r,
             EGifPutImageDesc(r.Gif, a.X1, a.Y1 * r.RowFactor, width, (a.Y2 - a.Y1 + 1) * r.RowFactor, false, nullptr)))
    return;
  // giflib masks each row to 4 bits in place, which leaves colour indices
  // as they are.
  for (int y = 0; y <= a.Y2 - a.Y1; ++y)
    for (int repeat = 0; repeat < r.RowFactor; ++repeat)
      if (!Wrote(r, EGifPutLine(r.Gif, r.PendingPixels.data() + static_cast<std::size_t>(y) * width, width))) return;
  for (std::int64_t i = 1; i < frames && !r.Failed; ++i) WriteEmptyFrame(r, share(i));
}

// The rectangle of the new picture as the frame holds it: the pixels that
// changed in their colour, the others in a colour none of those uses,
// marked transparent, so that the frame before shows through and long runs
// of one index compress well.  Then the picture is the one shown.
void TakeChangedArea(GifRecording& r, const std::uint8_t* picture, const PictureArea& a) {
  const int width = a.X2 - a.X1 + 1;
  unsigned used = 0;
  for (int y = a.Y1; y <= a.Y2; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * r.Width;
    for (int x = a.X1; x <= a.X2; ++x)
      if (picture[row + x] != r.Shown[row + x]) used |= 1u << (picture[row + x] & 15);
  }
  int transparent = 0;
  while (transparent < kPaletteSize && (used & (1u << transparent))) ++transparent;
  r.PendingTransparent = transparent < kPaletteSize ? transparent : -1;
  r.PendingPixels.resize(static_cast<std::size_t>(width) * (a.Y2 - a.Y1 + 1));
  std::uint8_t* out = r.PendingPixels.data();
  for (int y = a.Y1; y <= a.Y2; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * r.Width;
    for (int x = a.X1; x <= a.X2; ++x) {
      const std::uint8_t now = picture[row + x];
      *out++ =
          now != r.Shown[row + x] || r.PendingTransparent < 0 ? now : static_cast<std::uint8_t>(r.PendingTransparent);
      r.Shown[row + x] = now;
    }
  }
  r.PendingArea = a;
}

// The time from the pending frame's latest shot to now, as one delay of
// its own, added to the frame's.
void BankDelay(GifRecording& r, std::int64_t timeMs) {
  r.PendingDelay += GifDelay(timeMs - r.PendingSince);
  r.PendingSince = timeMs;
}

}  // namespace

std::int64_t GifDelay(std::int64_t milliseconds) {
  return std::max<std::int64_t>((std::max<std::int64_t>(milliseconds, 0) + 5) / 10, kShortestDelay);
}

bool StartGifRecording(GifRecording& r, std::FILE* out) {
  StopGifRecording(r);
  r = GifRecording{};
  r.Out = out;
  int error = 0;
  r.Gif = EGifOpen(&r, WriteToStream, &error);
  if (r.Gif == nullptr) {
    r.Out = nullptr;
    return false;
  }
  return true;
}

void RecordGifFrame(GifRecording& r, const IndexedPicture& picture, std::int64_t timeMs, bool played) {
  if (r.Gif == nullptr || r.Failed || picture.Width <= 0 || picture.Height <= 0) return;
  const std::size_t size = static_cast<std::size_t>(picture.Width) * picture.Height;
  if (r.Shown.empty()) {
    r.Width = picture.Width;
    r.Height = picture.Height;
    r.RowFactor = ShownRowFactor(picture.Height);
    WriteHeader(r, picture.HighestColour);
    r.Shown.assign(picture.Pixels, picture.Pixels + size);
    r.PendingArea = PictureArea{0, 0, r.Width - 1, r.Height - 1};
    r.PendingPixels = r.Shown;
    r.PendingTransparent = -1;
  } else {
    // One animation has one screen.
    if (picture.Width != r.Width || picture.Height != r.Height) {
      r.Failed = 1;
      return;
    }
    const PictureArea changed = ChangedArea(r.Shown.data(), picture);
    if (changed.X2 < changed.X1) {
      if (played) BankDelay(r, timeMs);
      return;
    }
    BankDelay(r, timeMs);
    WritePendingFrame(r, r.PendingDelay);
    TakeChangedArea(r, picture.Pixels, changed);
  }
  r.Pending = true;
  r.PendingSince = timeMs;
  r.PendingDelay = 0;
}

bool FinishGifRecording(GifRecording& r) {
  if (r.Gif == nullptr) return false;
  const bool anyFrame = r.Pending;
  if (r.Pending) WritePendingFrame(r, r.PendingDelay + kLastFrameDelay);
  int error = 0;
  if (EGifCloseFile(r.Gif, &error) == GIF_ERROR) r.Failed = 1;
  r.Gif = nullptr;
  r.Out = nullptr;
  return anyFrame && !r.Failed;
}

void StopGifRecording(GifRecording& r) {
  if (r.Gif == nullptr) return;
  r.Out = nullptr;
  int error = 0;
  EGifCloseFile(r.Gif, &error);
  r.Gif = nullptr;
  r.Pending = false;
}

}  // namespace screen
