#include "viewer/console/console_script.h"

#include <cstdio>

#include "common/file_reason.h"
#include "common/input_file.h"
#include "common/line_input.h"
#include "viewer/program_texts.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

int ScriptMessage(Viewer& v) {
  std::fprintf(v.Console, " ERROR - No puedo leer el guion %s\n", v.Options.ScriptFile.c_str());
  return 1;
}

}  // namespace

int OpenConsoleScript(Viewer& v) {
  v.Script = ConsoleScript{};
  const std::string& name = v.Options.ScriptFile;
  if (name.empty()) return 0;
  int error = 0;
  std::FILE* file = common::OpenInputFile(name, error);
  if (file == nullptr) {
    ScriptMessage(v);
    common::ShowFileReason(kProgramName, name, error);
    return 1;
  }
  v.Script.File.reset(file);
  return 0;
}

bool NextScriptLine(ConsoleScript& script, std::string& line, std::size_t keep) {
  std::FILE* file = script.File.get();
  if (file == nullptr) return false;
  if (common::ReadKeptLine(file, line, keep)) return true;
  script.ReadFailed = std::ferror(file) != 0;
  script.File.reset();
  return false;
}

int ReportScriptFailure(Viewer& v) { return v.Script.ReadFailed ? ScriptMessage(v) : 0; }

}  // namespace viewer
