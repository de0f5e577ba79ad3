#include "viewer/loading/movement_file.h"

#include "common/file_reason.h"
#include "common/input_file.h"
#include "viewer/program_texts.h"
#include "viewer/viewer.h"

namespace viewer {

int OpenMovementFile(Viewer& v) {
  const std::string& name = v.Options.MovementFileName;
  int error = 0;
  std::FILE* file = common::OpenInputFile(name, error);
  if (file == nullptr) {
    std::fprintf(v.Console, " ERROR - No puedo abrir el fichero movimientos: %s", name.c_str());
    common::ShowFileReason(kProgramName, name, error);
    return 1;
  }
  // The reader refills its own large buffer; a second copy through the
  // stream's buffer would only cost time.
  std::setvbuf(file, nullptr, _IONBF, 0);
  v.MovementFile = MovementInput{};
  v.MovementFile.File = file;
  return 0;
}

int CloseMovementFile(Viewer& v) {
  std::FILE* file = v.MovementFile.File;
  v.MovementFile.File = nullptr;
  if (file == nullptr || std::fclose(file) != 0) {
    std::fprintf(v.Console, " ERROR - No he podido cerrar el fichero de movimientos\n");
    return 1;
  }
  return 0;
}

}  // namespace viewer
