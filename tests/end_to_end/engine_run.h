// Running the built engine in a fresh folder, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace engine_e2e {

using testing_support::ReadFileBytes;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

inline const std::string kBanner = "\n TALMOREX - Motor de sistemas fisicos\n Julio-1994, v1.2\n\n";

inline std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(FIXTURES_DIR) + "/engine/" + name);
}

inline RunResult Talmorex(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::RunProgram(TALMOREX_PATH, args, dir.Path());
}

// Writes source as a.src in dir and runs the engine on it alone.
inline RunResult RunSource(const TempDir& dir, const std::string& source) {
  WriteFileBytes(dir / "a.src", source);
  return Talmorex(dir, {"a.src"});
}

// The movement file's text from its first byte to the line that opens the
// frames.
inline std::string Header(const char* inc, long long cycles, int bodies, int dims) {
  return std::string("DefEntorno =\r\n{\r\n IncTemporal    = ") + inc +
         ";\r\n Ciclos         = " + std::to_string(cycles) + ";\r\n NumBodys       = " + std::to_string(bodies) +
         ";\r\n SpaceDimension = " + std::to_string(dims) + ";\r\n}\r\n\r\n\r\nMovSistema = {\r\n";
}

// The frames of a movement file, each as its text between the line ends.
inline std::vector<std::string> Frames(const std::string& movement) {
  std::vector<std::string> frames;
  std::size_t at = movement.find("MovSistema = {\r\n");
  if (at == std::string::npos) return frames;
  at += 16;
  for (;;) {
    std::size_t end = movement.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = movement.substr(at, end - at);
    if (!line.empty() && line.back() == ',') line.pop_back();
    frames.push_back(line);
    at = end + 2;
  }
  return frames;
}

// The console text of a run that read and simulated without trouble, up to
// the progress of the simulation.
inline std::string ReadingLines(int bodies) {
  std::string out = " Lectura de entorno OK.\n";
  for (int i = 0; i < bodies; ++i) out += " Leyendo sistema fisico. Hecho " + std::to_string(i * 100 / bodies) + " %\r";
  return out + " Lectura de sistema OK.                  \n";
}

}  // namespace engine_e2e
