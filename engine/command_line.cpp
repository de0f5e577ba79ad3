#include "engine/command_line.h"

#include <cstdio>
#include <string_view>

#include "common/character_class.h"
#include "common/long_option.h"
#include "common/option_argument.h"
#include "engine/outputs.h"
#include "engine/program_texts.h"

namespace engine {

namespace {

// An output's file name: given, and not empty.
int TakeOutputName(common::LongOption& option, std::string& name) {
  std::string_view value;
  if (common::TakeFileName(kProgramName, option, value)) return 1;
  name = value;
  return 0;
}

// An option that takes no value, and sets its flag.
int TakeSwitch(const common::LongOption& option, bool& flag) {
  if (common::TakeNoValue(kProgramName, option)) return 1;
  flag = true;
  return 0;
}

// The project's own options.  Returns 1 when the argument is refused: an
// unknown name, or a value that is not what the option takes.
int ReadLongOption(EngineOptions& o, common::LongOption& option) {
  if (option.Name == "threads") return common::TakeCount(kProgramName, option, o.ThreadsAsked);
  if (option.Name == "every") {
    o.EveryGiven = true;
    return common::TakeCount(kProgramName, option, o.Frames.Every);
  }
  if (option.Name == "checkpoint") return TakeOutputName(option, o.CheckpointName);
  if (option.Name == "checkpoint-every") {
    o.CheckpointSecondsGiven = true;
    return common::TakeSeconds(kProgramName, option, o.CheckpointSeconds);
  }
  if (option.Name == "resume") return TakeOutputName(option, o.ResumeName);
  if (option.Name == "quiet") return TakeSwitch(option, o.Quiet);
  if (option.Name == "check") return TakeSwitch(option, o.CheckOnly);
  if (option.Name == "exchange-timeout") return common::TakeSeconds(kProgramName, option, o.ExchangeSeconds);
  for (const OutputRow& row : OutputRows())
    if (row.Option != nullptr && option.Name == row.Option) return TakeOutputName(option, o.*row.Name);
  // Answered before the banner (AnswerHelpOrVersion); here only a value is refused.
  if (option.Name == "help" || option.Name == "version") return common::TakeNoValue(kProgramName, option);
  return common::RefuseUnknownOption(kProgramName, option);
}

// A one-letter option: true when it asks for the usage text before any name.
bool ShortOption(EngineOptions& o, std::FILE* console, const char* arg, int namesTaken) {
  const int letter = common::FoldCase(static_cast<unsigned char>(arg[1]));
  if (letter == 'h') return namesTaken == 0;
  if (letter == 't') {
    ++o.TechMessages;
    return false;
  }
  std::fprintf(console, " Parametro -%c desconocido. Sera saltado.\n", letter);
  return false;
}

void TakeName(EngineOptions& o, std::FILE* console, const char* arg, int& namesTaken) {
  if (namesTaken == 0) {
    o.SourceName = arg;
    std::fprintf(console, " Selecionado fichero fuente: %s\n", o.SourceName.c_str());
  } else if (namesTaken == 1) {
    o.DestinationName = arg;
    std::fprintf(console, " Selecionado fichero destino: %s\n", o.DestinationName.c_str());
  } else {
    std::fputs(" Los ficheros fuente y destino ya han sido tomados\n", console);
    std::fprintf(console, " El fichero: %s sera desechado.\n", arg);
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
void ShowUsage(std::FILE* console, const char* programPath) {
  const std::string upper = common::UpperCased(programPath);
  std::fputs(" Modo de empleo: \n", console);
  std::fprintf(console, "     %s <fuente> <destino> <opciones>", upper.c_str());
  std::fputs(" Opciones:\n", console);
  std::fputs("      /h  - Muestra este mensaje\n", console);
  std::fputs("      /t  - Mensajes tecnicos\n", console);
}

// "PROGRAM: why"; returns 1.
int RefuseCombination(const char* why) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, why);
  return 1;
}

// A run that goes on from a checkpoint takes its names, its frames and its
// outputs from there: the command line may only say how to run it.
int CheckResumption(const EngineOptions& o, int namesTaken) {
  if (namesTaken > 0) return RefuseCombination("--resume takes no file names: the checkpoint has them");
  if (o.EveryGiven || !o.CheckpointName.empty())
    return RefuseCombination("--resume takes neither --every nor --checkpoint: the checkpoint has them");
  if (o.CheckOnly) return RefuseCombination("--resume takes no --check: the checkpoint's source was read");
  for (const OutputRow& row : OutputRows())
    if (row.Option != nullptr && !(o.*row.Name).empty())
      return RefuseCombination("--resume takes no outputs: the checkpoint has them");
  return 0;
}

}  // namespace

int ParseCommandLine(EngineOptions& o, std::FILE* console, int argc, const char* const* argv) {
  const char* program = argc > 0 ? argv[0] : "";
  o.TechMessages = 0;
  int namesTaken = 0;
  for (int a = 1; a < argc; ++a) {
    const char* arg = argv[a];
    if (arg[0] == '-' && arg[1] == '-') {
      common::LongOption option = common::SplitLongOption(arg, a + 1 < argc ? argv[a + 1] : nullptr);
      if (ReadLongOption(o, option)) return 1;
      a += option.TookNext;
      continue;
    }
    if (common::IsOption(arg)) {
      if (ShortOption(o, console, arg, namesTaken)) {
        ShowUsage(console, program);
        return 1;
      }
      continue;
    }
    TakeName(o, console, arg, namesTaken);
  }
  if (!o.ResumeName.empty()) return CheckResumption(o, namesTaken);
  if (o.CheckpointSecondsGiven && o.CheckpointName.empty())
    return RefuseCombination("--checkpoint-every needs --checkpoint=FILE");
  if (namesTaken == 0) {
    std::fputs(" ERROR - No existe fichero de entrada\n", console);
    ShowUsage(console, program);
    return 1;
  }
  if (namesTaken == 1) {
    o.DestinationName = DerivedDestinationName(o.SourceName);
    o.DestinationDerived = true;
    std::fprintf(console, " Adoptado fichero destino: %s\n", o.DestinationName.c_str());
  }
  return 0;
}

}  // namespace engine
