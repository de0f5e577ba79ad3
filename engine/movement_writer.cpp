#include "engine/movement_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/integer_conversion.h"
#include "engine/acceleration_kernel.h"
#include "engine/block_writer.h"
#include "engine/engine.h"
#include "engine/frame_selection.h"
#include "engine/integration_step.h"
#include "engine/laws.h"
#include "engine/number_format.h"

namespace engine {

namespace {

void Put(MovementWriter& w, const char* text) { w.Pending.append(text); }

// FormatReal ends its text with no NUL, so the returned length bounds the append.
void PutReal(MovementWriter& w, double value) {
  char text[kRealTextMax];
  w.Pending.append(text, FormatReal(value, text));
}

void PutInteger(MovementWriter& w, long long value) {
  char text[kRealTextMax];
  w.Pending.append(text, FormatInteger(value, text));
}

int ReportNonFinite(Engine& e, long long cycle) {
  std::fprintf(e.Console, " ERROR - Valores no finitos en el ciclo %lld\n", cycle);
  return 1;
}

}  // namespace

void WriteEnvironmentHeader(MovementWriter& w, const EngineEnvironment& env, const FrameSelection& frames) {
  Put(w, "DefEntorno =\r\n{\r\n");
  Put(w, " IncTemporal    = ");
  // Step and count both come from the frame selection, so the header matches the frames written,
  // not the cycles computed. CycleCount must already be set, as StartSimulation does.
  PutReal(w, WrittenTimeStep(frames, env.IncTemporal, env.CycleCount));
  Put(w, ";\r\n Ciclos         = ");
  PutInteger(w, WrittenFrameCount(frames, env.CycleCount));
  Put(w, ";\r\n NumBodys       = ");
  PutInteger(w, env.NumBodys);
  Put(w, ";\r\n SpaceDimension = ");
  PutInteger(w, env.SpaceDimension);
  Put(w, ";\r\n}\r\n\r\n");
}

namespace {

// A frame's text is formatted in pieces of kPieceBodies bodies, each into
// room of its own, so that the threads free during a cycle can share it
// out; the pieces are then joined in order.  The room is taken once for
// the run.
constexpr int kPieceBodies = 128;

struct FrameText {
  const SystemModel* Model;   // whose current positions the frame shows
  MovementWriter* Writer;
  BlockWriter* Blocks;        // where full blocks of text go; none: the text stays pending
  int Separator;              // the ",\r\n" that ends the frame before
  std::size_t PieceRoom;      // bytes for the longest text of a piece
  std::vector<char> Room;     // PieceRoom for every piece
  std::vector<std::size_t> Length;
};

FrameText StartFrameText(const SystemModel& m, MovementWriter& w, BlockWriter* blocks) {
  const int n = std::max<int>(0, m.Environment.NumBodys);
  const std::size_t dims = std::max<int>(0, m.Environment.SpaceDimension);
  // Rounds up: 300 bodies give 427 / 128 = 3 pieces, and no bodies give none, so the frame is just
  // "{}".
  const int pieces = (n + kPieceBodies - 1) / kPieceBodies;
  // Braces and commas of a body, and the longest text of each number.
  const std::size_t room = kPieceBodies * (3 + dims * (kRealTextMax + 1));
  return FrameText{&m, &w, blocks, 0, room, std::vector<char>(room * pieces), std::vector<std::size_t>(pieces)};
}

// Piece 2 of 300 bodies covers bodies 256 to 299: first is 2 * 128, and last is cut from 384 to
// 300.
void FormatPiece(void* context, int piece) {
  FrameText& frame = *static_cast<FrameText*>(context);
  const SystemModel& m = *frame.Model;
  const int n = m.Environment.NumBodys;
  const int dims = m.Environment.SpaceDimension;
  const int first = piece * kPieceBodies;
  const int last = std::min(n, first + kPieceBodies);
  char* const start = frame.Room.data() + piece * frame.PieceRoom;
  char* p = start;
  for (int b = first; b < last; ++b) {
    const float* position = CurrentPosition(m, m.BodyTable[b]);
    *p++ = '{';
    for (int k = 0; k < dims; ++k) {
      // FormatReal may store bytes past its text; the next characters overwrite them, and the
      // kRealTextMax bytes counted for each number keep them inside this piece's room.
      p += FormatReal(position[k], p);
      *p++ = ',';
    }
    // The comma after the last component becomes the closing brace.
    p -= dims > 0;
    *p++ = '}';
    *p++ = ',';
  }
  p -= last == n && last > first;  // no comma after the last body
  frame.Length[piece] = static_cast<std::size_t>(p - start);
}

void JoinPieces(void* context) {
  FrameText& frame = *static_cast<FrameText*>(context);
  std::string& out = frame.Writer->Pending;
  if (frame.Separator) out += ",\r\n";
  out += '{';
  for (std::size_t piece = 0; piece < frame.Length.size(); ++piece)
    out.append(frame.Room.data() + piece * frame.PieceRoom, frame.Length[piece]);
  out += '}';
  if (frame.Blocks != nullptr) HandOverIfFull(*frame.Blocks);
}

// The task keeps a pointer to frame, which must stay alive and unmoved until the joining has run.
SideTask FramePieces(FrameText& frame) {
  return SideTask{FormatPiece, static_cast<int>(frame.Length.size()), JoinPieces, &frame};
}

// Formats and joins the frame on this thread alone.
void WriteFrameText(FrameText& frame) {
  for (int piece = 0; piece < static_cast<int>(frame.Length.size()); ++piece) FormatPiece(&frame, piece);
  JoinPieces(&frame);
}

}  // namespace

// Each call starts a new FrameText with Written at 0, so no separator is put between the frames of
// successive calls.
void WriteFrame(MovementWriter& w, const SystemModel& m) {
  FrameText frame = StartFrameText(m, w, nullptr);
  WriteFrameText(frame);
}

namespace {

int AdvanceAlone(Engine& e, SideTask side, void*) {
  AdvanceCycle(e.Model, e.Kernel, side);
  return StateIsFinite(e.Model) ? 0 : 1;
}

}  // namespace

CycleRunner LocalCycles() { return CycleRunner{AdvanceAlone, nullptr}; }

void StartSimulation(Engine& e) {
  EngineEnvironment& env = e.Model.Environment;
  env.CycleCount = common::TruncToInt32(static_cast<double>(env.Tiempo) / env.IncTemporal);
  e.Model.CurrentBuffer = 1;
  e.Model.FirstStep = 1;
}

int RunSimulation(Engine& e) { return RunSimulation(e, LocalCycles()); }

int RunSimulation(Engine& e, CycleRunner cycles) {
  EngineEnvironment& env = e.Model.Environment;
  StartSimulation(e);
  if (e.Options.TechMessages) {
    std::fprintf(e.Console, " TEC: Procesando movimientos en %d dimensiones\n", env.SpaceDimension);
    std::fprintf(e.Console, " TEC: Numero de ciclos: %lld\n", static_cast<long long>(env.CycleCount) + 1);
  }
  // A number too large for a single-precision real is already infinite.
  if (!StateIsFinite(e.Model)) return ReportNonFinite(e, 0);
  WriteEnvironmentHeader(e.Writer, env, e.Frames);
  Put(e.Writer, "\r\nMovSistema = {\r\n");
  // Frame k goes out while cycle k + 1 computes its accelerations: both
  // only read the positions of frame k, and the bytes are the same as
  // writing the frame after its cycle.
  BlockWriter blocks(e.Writer, e.Files.Destination);
  FrameText frame = StartFrameText(e.Model, e.Writer, &blocks);
  for (std::int32_t c = 0; c < env.CycleCount; ++c) {
    // Formed in 64 bits: a 32-bit count times 100 would overflow.
    const long long percent = static_cast<long long>(c) * 100 / env.CycleCount;
    std::fprintf(e.Console, "  Generando movimientos. Hecho: %lld %c \r", percent, '%');
    std::fflush(e.Console);
    frame.Separator = c > 0;
    const SideTask write = IsWrittenFrame(e.Frames, c) ? FramePieces(frame) : SideTask{};
    if (cycles.Advance(e, write, cycles.Context)) return ReportNonFinite(e, static_cast<long long>(c) + 1);
    // A write that failed (a full disk) ends the run at once; the closing
    // step then refuses the file and reports it.
    if (WriteFailed(blocks)) return 0;
    e.Model.FirstStep = 0;
  }
  frame.Separator = env.CycleCount > 0;
  if (IsWrittenFrame(e.Frames, env.CycleCount)) WriteFrameText(frame);
  FinishBlocks(blocks);
  Put(e.Writer, "\r\n             }");
  FlushPending(e.Writer, e.Files.Destination);
  return 0;
}

}  // namespace engine
