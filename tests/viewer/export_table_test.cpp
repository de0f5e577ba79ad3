// The table of exports: every row is found by its own option, and is
// finished exactly once, from the frames or after the console.
#include "viewer/export/export_table.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportTable, EachExportIsFoundByItsOptionAndFinishedOnce) {
  for (int kind = 0; kind < viewer::kExportCount; ++kind) {
    const viewer::ExportRow& row = viewer::ExportOf(kind);
    SCOPED_TRACE(row.Option);
    EXPECT_EQ(row.Kind, kind);
    EXPECT_EQ(viewer::FindExport(row.Option), kind);
    EXPECT_NE((row.FromFrames == nullptr), (row.AfterConsole == nullptr)) << "one moment finishes it";
    if (row.BeforeConsole != nullptr) {
      EXPECT_NE(row.AfterConsole, nullptr) << "what is begun is ended";
    }
  }
  EXPECT_EQ(viewer::FindExport("PNG"), viewer::kExportCount) << "options keep their case";
  EXPECT_EQ(viewer::FindExport("pn"), viewer::kExportCount);
  EXPECT_EQ(viewer::FindExport(""), viewer::kExportCount);
}

}  // namespace
