#include "engine/command_line.h"

#include <cstdio>
#include <string_view>

#include "common/character_class.h"
#include "common/long_option.h"
#include "common/option_argument.h"
#include "engine/engine.h"
#include "engine/program_texts.h"

namespace engine {

namespace {

// The project's own options.  Returns 1 when the argument is refused: an
// unknown name, or a value that is not what the option takes.
int ReadLongOption(Engine& e, std::string_view arg) {
  const common::LongOption o = common::SplitLongOption(arg);
  if (o.Name == "threads") return common::TakeCount(kProgramName, o, e.Kernel.ThreadsAsked);
  if (o.Name == "every") return common::TakeCount(kProgramName, o, e.Frames.Every);
  // Answered before the banner (AnswerHelpOrVersion); here only a value is refused.
  if (o.Name == "help" || o.Name == "version") return common::TakeNoValue(kProgramName, o);
  return common::RefuseUnknownOption(kProgramName, o);
}

// A one-letter option: true when it asks for the usage text before any name.
bool ShortOption(Engine& e, const char* arg, int namesTaken) {
  const int letter = common::FoldCase(static_cast<unsigned char>(arg[1]));
  if (letter == 'h') return namesTaken == 0;
  if (letter == 't') {
    ++e.Options.TechMessages;
    return false;
  }
  std::fprintf(e.Console, " Parametro -%c desconocido. Sera saltado.\n", letter);
  return false;
}

void TakeName(Engine& e, const char* arg, int& namesTaken) {
  if (namesTaken == 0) {
    e.Options.SourceName = arg;
    std::fprintf(e.Console, " Selecionado fichero fuente: %s\n", e.Options.SourceName.c_str());
  } else if (namesTaken == 1) {
    e.Options.DestinationName = arg;
    std::fprintf(e.Console, " Selecionado fichero destino: %s\n", e.Options.DestinationName.c_str());
  } else {
    std::fputs(" Los ficheros fuente y destino ya han sido tomados\n", e.Console);
    std::fprintf(e.Console, " El fichero: %s sera desechado.\n", arg);
    return;
  }
  ++namesTaken;
}

// The movement file named after a source: the directory part is kept and,
// in the last component, everything from its first '.' on becomes ".fms".
std::string DerivedDestinationName(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = source.find('.', base);
  return source.substr(0, dot == std::string::npos ? source.size() : dot) + ".fms";
}

// The usage text, with the program path in capitals.
void ShowUsage(Engine& e, const char* programPath) {
  const std::string upper = common::UpperCased(programPath);
  std::fputs(" Modo de empleo: \n", e.Console);
  std::fprintf(e.Console, "     %s <fuente> <destino> <opciones>", upper.c_str());
  std::fputs(" Opciones:\n", e.Console);
  std::fputs("      /h  - Muestra este mensaje\n", e.Console);
  std::fputs("      /t  - Mensajes tecnicos\n", e.Console);
}

}  // namespace

int ParseCommandLine(Engine& e, int argc, const char* const* argv) {
  const char* program = argc > 0 ? argv[0] : "";
  e.Options.TechMessages = 0;
  int namesTaken = 0;
  for (int a = 1; a < argc; ++a) {
    const char* arg = argv[a];
    if (arg[0] == '-' && arg[1] == '-') {
      if (ReadLongOption(e, arg)) return 1;
      continue;
    }
    if (common::IsOption(arg)) {
      if (ShortOption(e, arg, namesTaken)) {
        ShowUsage(e, program);
        return 1;
      }
      continue;
    }
    TakeName(e, arg, namesTaken);
  }
  if (namesTaken == 0) {
    std::fputs(" ERROR - No existe fichero de entrada\n", e.Console);
    ShowUsage(e, program);
    return 1;
  }
  if (namesTaken == 1) {
    e.Options.DestinationName = DerivedDestinationName(e.Options.SourceName);
    e.Options.DestinationDerived = true;
    std::fprintf(e.Console, " Adoptado fichero destino: %s\n", e.Options.DestinationName.c_str());
  }
  return 0;
}

}  // namespace engine
