/*
 * Supplies console lines from a file until it ends or fails; the script record carries the handle
 * and the failure mark from opening through reading to the final report.
 */
#include "viewer/console/console_script.h"

#include <cstdio>

#include "common/file_reason.h"
#include "common/input_file.h"
#include "common/line_input.h"

namespace viewer {

namespace {

int ScriptMessage(const std::string& name, std::FILE* console) {
  std::fprintf(console, " ERROR - No puedo leer el guion %s\n", name.c_str());
  return 1;
}

}  // namespace

int OpenConsoleScript(ConsoleScript& script, const std::string& name, const char* program, std::FILE* console) {
  // With an empty name File stays null, so the first NextScriptLine already returns false.
  script = ConsoleScript{};
  if (name.empty()) return 0;
  int error = 0;
  std::FILE* file = common::OpenInputFile(name, error);
  if (file == nullptr) {
    ScriptMessage(name, console);
    common::ShowFileReason(program, name, error);
    return 1;
  }
  script.File.reset(file);
  return 0;
}

bool NextScriptLine(ConsoleScript& script, std::string& line, std::size_t keep) {
  std::FILE* file = script.File.get();
  if (file == nullptr) return false;
  if (common::ReadKeptLine(file, line, keep)) return true;
  // The stream's error state has to be taken before reset closes it; a plain end of file leaves
  // ReadFailed 0.
  script.ReadFailed = std::ferror(file) != 0;
  script.File.reset();
  return false;
}

int ReportScriptFailure(const ConsoleScript& script, const std::string& name, std::FILE* console) {
  return script.ReadFailed ? ScriptMessage(name, console) : 0;
}

}  // namespace viewer
