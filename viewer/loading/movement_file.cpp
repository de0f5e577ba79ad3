#include "viewer/loading/movement_file.h"

#include "common/file_reason.h"
#include "common/input_file.h"

namespace viewer {

int OpenMovementFile(MovementInput& in, const std::string& name, const char* program, std::FILE* console) {
  int error = 0;
  std::FILE* file = common::OpenInputFile(name, error);
  if (file == nullptr) {
    std::fprintf(console, " ERROR - No puedo abrir el fichero movimientos: %s", name.c_str());
    common::ShowFileReason(program, name, error);
    return 1;
  }
  // The reader refills its own large buffer; a second copy through the
  // stream's buffer would only cost time.
  std::setvbuf(file, nullptr, _IONBF, 0);
  in = MovementInput{};
  in.File = file;
  return 0;
}

int CloseMovementFile(MovementInput& in, std::FILE* console) {
  std::FILE* file = in.File;
  in.File = nullptr;
  if (file == nullptr || std::fclose(file) != 0) {
    std::fprintf(console, " ERROR - No he podido cerrar el fichero de movimientos\n");
    return 1;
  }
  return 0;
}

}  // namespace viewer
