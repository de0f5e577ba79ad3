/*
 * Turns the command line into a filled ViewerOptions, or refuses it by returning 1.
 * ReadViewerOptions walks the arguments once from left to right and sends each to the long-option
 * reader, the short-option reader or the file-name taker, all of which write into the same record.
 * The first refusal ends the walk, leaving the fields set so far as they are. A missing file and
 * the default adapter are dealt with only after the last argument.
 */
#include "viewer/viewer_options.h"

#include <cstring>
#include <string_view>

#include "common/character_class.h"
#include "common/long_option.h"
#include "common/option_argument.h"
#include "viewer/program_texts.h"
#include "viewer/screen/backends.h"

namespace viewer {

namespace {

// Line carries its own newline and ReadShortOption prints another, so a blank line follows each
// selection.
struct AdapterOption {
  char Letter;
  int Code;
  const char* Line;
};

constexpr AdapterOption kAdapterOptions[] = {
    {'c', kCga, " Seleccionada CGA\n"},
    {'e', kEga, " Seleccionada EGA\n"},
    {'v', kVga, " Seleccionada VGA\n"},
};

// --scale=N: refused beyond the largest window there can be, here and not
// after a long load, when the window is asked for.
int TakeScale(ViewerOptions& o, common::LongOption& option) {
  const std::string because = "no window can be wider than " + std::to_string(screen::kLargestWindowSide) + " pixels";
  // The limit is a scale but the explanation speaks of pixels, so kLargestWindowScale and
  // kLargestWindowSide have to agree.
  return common::TakeCountUpTo(kProgramName, option, screen::kLargestWindowScale, because.c_str(), o.Scale);
}

// The project's own options.  Returns 1 when the argument is refused: an
// unknown name, or a value that is not what the option takes.
int ReadLongOption(ViewerOptions& o, common::LongOption& option) {
  const std::string_view name = option.Name;
  std::string_view file;
  if (name == "headless") {
    if (common::TakeNoValue(kProgramName, option)) return 1;
    o.Headless = 1;
    return 0;
  }
  if (name == "quiet") {
    if (common::TakeNoValue(kProgramName, option)) return 1;
    o.Quiet = 1;
    return 0;
  }
  const int exported = FindExport(name);
  // FindExport answers kExportCount for a name that is no export, which must not be used as an
  // index. A null target lets the name fall through to the tests below; a repeated option
  // overwrites the earlier file.
  std::string* target = exported != kExportCount ? &o.Exports[exported] : name == "script" ? &o.ScriptFile : nullptr;
  if (target != nullptr) {
    if (common::TakeFileName(kProgramName, option, file)) return 1;
    *target = std::string(file);
    return 0;
  }
  if (name == "scale") return TakeScale(o, option);
  // Answered before the banner (AnswerHelpOrVersion); here only a value is refused.
  if (name == "help" || name == "version") return common::TakeNoValue(kProgramName, option);
  return common::RefuseUnknownOption(kProgramName, option);
}

// The usage text, with the program name as started.
void ShowViewerUsage(const ViewerOptions& o, std::FILE* out) {
  std::fprintf(out, " Modo de empleo: \n");
  std::fprintf(out, "    %s <fichero de movimientos> <opciones>", o.ProgramName.c_str());
  std::fprintf(out, " Opciones:\n");
  std::fprintf(out, "      /h  - Muestra este mensaje\n");
  std::fprintf(out, "      /v  - Modo de video VGA\n");
  std::fprintf(out, "      /e  - Modo de video EGA\n");
  std::fprintf(out, "      /c  - Modo de video CGA\n");
  std::fprintf(out, "      /t  - Pasa por pantalla mensajes tecnicos\n");
}

// One option letter.  Returns 1 when "/h" ends the command line.
int ReadShortOption(ViewerOptions& o, std::FILE* console, const char* arg, bool haveFile) {
  // Only the first character after the option sign counts, in either case: "/E" and "/ega" both
  // select EGA. Letters matched nowhere below are ignored.
  int letter = common::FoldCase(static_cast<unsigned char>(arg[1]));
  if (letter == 'h') {
    // Once a file name has been taken, "/h" is skipped and the run goes on.
    if (haveFile) return 0;
    ShowViewerUsage(o, console);
    return 1;
  }
  if (letter == 't') {
    o.TechMessages = 1;
    return 0;
  }
  for (const AdapterOption& a : kAdapterOptions) {
    if (a.Letter != letter) continue;
    // With several adapter letters the last one wins: "/c /v" prints both lines and leaves kVga.
    o.AdapterChoice = a.Code;
    std::fprintf(console, "%s\n", a.Line);
  }
  return 0;
}

void TakeFileName(ViewerOptions& o, std::FILE* console, const char* arg, bool& haveFile) {
  if (haveFile) {
    std::fprintf(console, " El ficheros de movimientos ya ha sido tomado\n\n");
    std::fprintf(console, " El fichero: %s sera desechado.\n", arg);
    return;
  }
  haveFile = true;
  o.MovementFileName = arg;
  std::fprintf(console, " Selecionado fichero de movimientos: %s\n", o.MovementFileName.c_str());
}

}  // namespace

int ReadViewerOptions(ViewerOptions& o, std::FILE* console, int argc, const char* const argv[]) {
  o.TechMessages = 0;
  o.AdapterChoice = kNoAdapter;
  o.ProgramName = common::UpperCased(argc > 0 ? argv[0] : "");
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) == 0) {
      common::LongOption option = common::SplitLongOption(arg, i + 1 < argc ? argv[i + 1] : nullptr);
      if (ReadLongOption(o, option)) return 1;
      // Steps over a value given as its own argument, which would otherwise be taken for the
      // movement file. With i at 1 and TookNext 1, the loop goes on at 3.
      i += option.TookNext;
    } else if (common::IsOption(arg)) {
      if (ReadShortOption(o, console, arg, haveFile)) return 1;
    } else {
      TakeFileName(o, console, arg, haveFile);
    }
  }
  if (!haveFile) {
    std::fprintf(console, " ERROR - Necesito fichero de programa\n");
    ShowViewerUsage(o, console);
    return 1;
  }
  // kNoAdapter still standing here means that no adapter letter was read.
  if (o.AdapterChoice == kNoAdapter) {
    std::fprintf(console, " Modo de video no seleccionado. Se adopta: VGA\n\n");
    o.AdapterChoice = kVga;
  }
  return 0;
}

}  // namespace viewer
