// The session as an animated GIF, streamed frame by frame through giflib's
// encoder: the mode's sixteen colours are the global colour table, each
// frame holds only the smallest rectangle that changed since the frame
// before (which stays underneath, its pixels in the rectangle left
// transparent), delays come from the screen's clock (a pause longer than
// one frame's delay can hold goes on in frames that draw nothing), and the
// animation loops.  Memory does not grow with the frames: one copy of the picture
// shown and the rectangle of the frame waiting to be written.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "viewer/screen/framebuffer.h"

struct GifFileType;

namespace screen {

// Colour indices row by row, Width bytes a row, in a mode whose highest
// colour is HighestColour.  Outside Touched (cut to the picture) it is the
// picture recorded before; unless told, it may differ anywhere.
struct IndexedPicture {
  int Width = 0;
  int Height = 0;
  int HighestColour = 0;
  const std::uint8_t* Pixels = nullptr;
  PictureArea Touched{0, 0, INT_MAX, INT_MAX};
};

struct GifRecording {
  GifFileType* Gif = nullptr;  // from StartGifRecording to the end of the recording
  std::FILE* Out = nullptr;    // where giflib's bytes go; nullptr once nothing more may be written
  int Failed = 0;              // a write failed: the animation is lost
  // The geometry, fixed by the first frame.
  int Width = 0, Height = 0, RowFactor = 1;
  std::vector<std::uint8_t> Shown;  // the latest picture
  // The latest frame, not yet written: its delay is known only when a
  // different picture comes, or the recording ends.
  bool Pending = false;
  PictureArea PendingArea;
  std::vector<std::uint8_t> PendingPixels;  // its rectangle, row by row, as written
  int PendingTransparent = -1;              // the index of the pixels it leaves, or -1
  std::int64_t PendingSince = 0;            // when its latest played frame, or itself, was taken
  std::int64_t PendingDelay = 0;            // hundredths for the played frames it stands for already
};

// The delay of a frame shown for the given milliseconds, in the GIF's
// hundredths of a second: rounded, never below 2 (browsers show shorter
// delays as a tenth of a second).  More than a frame's 16-bit field holds
// is written over as many frames as it takes.
std::int64_t GifDelay(std::int64_t milliseconds);

// Begins an animation on out; nothing is written until the first frame.
// Returns false when the encoder cannot be set up.
bool StartGifRecording(GifRecording& r, std::FILE* out);

// The picture is a frame shown from timeMs on.  A picture equal to the
// frame before is written as part of it: a played frame adds its own
// time, at least the shortest delay, and any other adds nothing (the frame
// before is shown until the next one comes).  640 x 200 pictures are
// recorded with every row twice, as the window shows them.
void RecordGifFrame(GifRecording& r, const IndexedPicture& picture, std::int64_t timeMs, bool played);

// Writes the last frame, held three seconds (after the played frames it
// stands for), and the end of the file.
// Returns false when no frame was recorded or a write failed.
bool FinishGifRecording(GifRecording& r);

// Ends the recording without writing anything more (the animation is not
// wanted, or is finished); safe to call at any time, and again.
void StopGifRecording(GifRecording& r);

}  // namespace screen
