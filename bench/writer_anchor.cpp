// The anchor of the movement writer's figure: the same movement file as
// talmorex writes for a system of free bodies, written by a plain loop of
// std::to_chars(general, 6) per number (its two-digit exponent widened to
// three), a frame at a time into one buffer and one fwrite per frame.
// The source is read and the run set up by the engine's own steps, so both
// programs start alike; free bodies feel no force, so moving them is the
// whole step.
//
//   writer_anchor SOURCE DESTINATION
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/model/body_table.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/time_loop.h"
#include "engine/simulation.h"
#include "engine/source/source_parser.h"
#include "tests/engine/reading_steps.h"

namespace {

void PutReal(std::string& out, double value) {
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
  char* e = static_cast<char*>(std::memchr(text, 'e', end - text));
  if (e != nullptr && end - e == 4) {  // e+dd: the file has e+0dd
    std::memmove(e + 3, e + 2, 2);
    e[2] = '0';
    ++end;
  }
  out.append(text, end);
}

void PutFrame(std::string& out, const engine::Engine& e) {
  out += '{';
  for (int b = 0; b < e.Model.Environment.NumBodys; ++b) {
    const float* p = engine::CurrentPosition(e.Model, e.Model.BodyTable[b]);
    out += '{';
    for (int k = 0; k < e.Model.Environment.SpaceDimension; ++k) {
      if (k) out += ',';
      PutReal(out, p[k]);
    }
    out += b + 1 < e.Model.Environment.NumBodys ? "}," : "}";
  }
  out += '}';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: writer_anchor SOURCE DESTINATION\n", stderr);
    return 2;
  }
  engine::Engine e;
  e.Console = std::fopen("/dev/null", "w");
  e.Options.SourceName = argv[1];
  e.Files.Source.File = std::fopen(argv[1], "rb");
  if (!e.Files.Source.File || engine_test::ReadSourceOf(e)) return 1;
  for (const engine::BodyRecord& b : e.Model.BodyTable)
    for (int f = 0; f < e.Model.Environment.NumCampos; ++f)
      if (b.FieldKind[f] != engine::kLawNull) {
        std::fputs("writer_anchor: only free bodies (every law Null)\n", stderr);
        return 2;
      }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  engine::StartSimulation(e.Model);
  const engine::EngineEnvironment& env = e.Model.Environment;
  const std::int32_t cycles = env.CycleCount;
  std::string text = "DefEntorno =\r\n{\r\n IncTemporal    = ";
  PutReal(text, env.IncTemporal);
  text += ";\r\n Ciclos         = " + std::to_string(static_cast<long long>(cycles) + 1) +
          ";\r\n NumBodys       = " + std::to_string(env.NumBodys) +
          ";\r\n SpaceDimension = " + std::to_string(env.SpaceDimension) + ";\r\n}\r\n\r\n\r\nMovSistema = {\r\n";
  PutFrame(text, e);
  for (std::int32_t c = 0; c < cycles; ++c) {
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
    engine::MoveBodies(e.Model);
    e.Model.FirstStep = 0;
    text += ",\r\n";
    PutFrame(text, e);
  }
  text += "\r\n             }";
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fclose(out) != 0;
}
