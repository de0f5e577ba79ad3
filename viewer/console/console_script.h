// The console's script (--script=FILE): lines run as if typed before any
// typed line.  The file is opened before the movement file is read, so a
// script that cannot be had fails at once, and read a line at a time, so a
// script of any length costs no more memory than one console line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace viewer {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ConsoleScript {
  std::unique_ptr<std::FILE, FileCloser> File;  // open while lines are left
  int ReadFailed = 0;                           // it ended in a read error
};

// Opens the script named name, when one was given (name not empty).
// Returns 0, or 1 when it cannot be opened or is a folder, with the
// script's message on console and the system's reason on standard error,
// signed with the program's name.
int OpenConsoleScript(ConsoleScript& script, const std::string& name, const char* program, std::FILE* console);

// The first keep bytes of the script's next line, without its line end.
// Returns false when the script has no more lines; the file is then
// closed.
bool NextScriptLine(ConsoleScript& script, std::string& line, std::size_t keep);

// Returns 1, with the script's message on console, when the script named
// name ended in a read error; 0 otherwise.
int ReportScriptFailure(const ConsoleScript& script, const std::string& name, std::FILE* console);

}  // namespace viewer
