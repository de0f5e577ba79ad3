#include "viewer/movement_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/file_reason.h"
#include "viewer/viewer_state.h"

namespace viewer {

int OpenMovementFile(Viewer& v) {
  const std::string& name = v.Options.MovementFileName;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  int error = errno;
  // A folder opens for reading here but holds no bytes to read.
  struct stat st;
  if (file != nullptr && (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode))) {
    error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    std::fclose(file);
    file = nullptr;
  }
  if (file == nullptr) {
    std::fprintf(v.Console, " ERROR - No puedo abrir el fichero movimientos: %s", name.c_str());
    common::ShowFileReason("rundavex", name, error);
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
