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

struct Viewer;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ConsoleScript {
  std::unique_ptr<std::FILE, FileCloser> File;  // open while lines are left
  int ReadFailed = 0;                           // it ended in a read error
};

// Opens the script when one was given.  Returns 0, or 1 with the script's
// message when it cannot be opened or is a folder.
int OpenConsoleScript(Viewer& v);

// The first keep bytes of the script's next line, without its line end.
// Returns false when the script has no more lines; the file is then
// closed.
bool NextScriptLine(ConsoleScript& script, std::string& line, std::size_t keep);

// Returns 1, with the script's message, when the script ended in a read
// error; 0 otherwise.
int ReportScriptFailure(Viewer& v);

}  // namespace viewer
