#include "viewer/export/export_table.h"

#include <iterator>

#include "viewer/export/xyz_writer.h"

namespace viewer {
namespace {

// The picture and the animation are what the screen shows; the screen
// writes them (through libpng and giflib).
bool StartAnimation(screen::Screen& sc, common::AtomicOutput& out) { return sc.StartRecording(out); }
bool FinishAnimation(screen::Screen& sc, common::AtomicOutput&) { return sc.FinishRecording(); }
bool SavePicture(screen::Screen& sc, common::AtomicOutput& out) { return sc.SaveImage(out); }

constexpr ExportRow kExports[] = {
    {kAnimationExport, "gif", "la animacion", nullptr, StartAnimation, FinishAnimation},
    {kPictureExport, "png", "la imagen", nullptr, nullptr, SavePicture},
    {kTrajectoryExport, "xyz", "la trayectoria", WriteXyzExport, nullptr, nullptr},
};

// ExportOf takes a row by its kind.
constexpr bool RowsInKindOrder() {
  if (std::size(kExports) != kExportCount) return false;
  for (int i = 0; i < kExportCount; ++i)
    if (kExports[i].Kind != i) return false;
  return true;
}
static_assert(RowsInKindOrder(), "kExports has one row per ExportKind, in its order");

}  // namespace

const ExportRow& ExportOf(int kind) { return kExports[kind]; }

int FindExport(std::string_view option) {
  for (const ExportRow& row : kExports)
    if (option == row.Option) return row.Kind;
  return kExportCount;
}

}  // namespace viewer
