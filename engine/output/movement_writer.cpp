/*
 * Formats the environment header and the frames of body positions as text, sharing each frame out
 * among threads. A frame is cut into pieces that are formatted independently into separate
 * stretches of one buffer, and a countdown lets whichever thread finishes last append them in
 * order to the pending text. The run then calls JoinFrame, which covers a frame without pieces and
 * hands full blocks to the block writer. The functions at the end tie these steps to the run's
 * output interface and its checkpoints.
 */
#include "engine/output/movement_writer.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "common/movement_format.h"
#include "engine/output/block_writer.h"
#include "engine/output/number_format.h"
#include "engine/output/saved_fields.h"
#include "engine/physics/frame_selection.h"

namespace engine {

namespace mf = common::movement;

namespace {

// The bodies of one piece of a frame's text.
constexpr int kPieceBodies = 128;

void Put(MovementWriter& w, const char* text) { w.Pending.append(text); }

// FormatReal keeps six significant digits, so 1234567 becomes 1.23457e+006. It returns a length
// and writes no terminator, hence the append by length.
void PutReal(MovementWriter& w, double value) {
  char text[kRealTextMax];
  w.Pending.append(text, FormatReal(value, text));
}

void PutInteger(MovementWriter& w, long long value) {
  char text[kRealTextMax];
  w.Pending.append(text, FormatInteger(value, text));
}

// " KEY", blanks up to the key's width, and "= ".
void PutEntryLead(MovementWriter& w, mf::TokenCode key) {
  const std::string_view name = mf::NameOf(key);
  w.Pending += ' ';
  w.Pending.append(name);
  // The subtraction is unsigned, so no key's name may be longer than kKeyWidth.
  w.Pending.append(mf::kKeyWidth - name.size(), ' ');
  w.Pending.append("= ");
}

}  // namespace

void WriteEnvironmentHeader(MovementWriter& w, const EngineEnvironment& env, const FrameSelection& frames) {
  Put(w, mf::kEnvironmentOpening);
  for (const mf::TokenCode key : mf::kWrittenKeys) {
    PutEntryLead(w, key);
    // The default case writes the space dimension, so a further key in kWrittenKeys needs a case
    // of its own.
    switch (key) {
      case mf::kIncTemporal: PutReal(w, WrittenTimeStep(frames, env.IncTemporal, env.CycleCount)); break;
      case mf::kCiclos: PutInteger(w, WrittenFrameCount(frames, env.CycleCount)); break;
      case mf::kNumBodys: PutInteger(w, env.NumBodys); break;
      default: PutInteger(w, env.SpaceDimension); break;
    }
    Put(w, mf::kEntryEnd);
  }
  Put(w, mf::kEnvironmentClosing);
}

namespace {

// The frame's pieces, in order, into the pending text.
void AppendFrame(FrameText& frame) {
  std::string& out = frame.Writer->Pending;
  // Every frame but the first is the end of a line that began with the
  // frame before it.
  if (frame.Written++ > 0) out += mf::kFrameSeparator;
  out += mf::kOpenGroup;
  // Each piece starts at a multiple of PieceRoom, but only its first Length bytes belong to this
  // frame; what follows may be left from an earlier one.
  for (std::size_t piece = 0; piece < frame.Length.size(); ++piece)
    out.append(frame.Room.data() + piece * frame.PieceRoom, frame.Length[piece]);
  out += mf::kCloseGroup;
  frame.Joined = true;
}

// Pieces may run at the same time because each writes only its own stretch of Room and its own
// Length entry. With 300 bodies, piece 2 takes bodies 256 to 299.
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
    *p++ = mf::kOpenGroup;
    // A body at (1.5, -2) becomes {1.5,-2} and a comma.
    for (int k = 0; k < dims; ++k) {
      p += FormatReal(position[k], p);
      *p++ = mf::kItemSeparator;
    }
    // The comma after the last component becomes the closing brace.
    p -= dims > 0;
    *p++ = mf::kCloseGroup;
    *p++ = mf::kItemSeparator;
  }
  p -= last == n && last > first;  // no comma after the last body
  // Stored before the countdown, whose release order makes the length and the text visible to the
  // joining thread.
  frame.Length[piece] = static_cast<std::size_t>(p - start);
  // The last piece done sees every other piece's text, and joins them.
  if (std::atomic_ref<int>(frame.PiecesLeft).fetch_sub(1, std::memory_order_acq_rel) == 1) AppendFrame(frame);
}

}  // namespace

// Call it only when every piece is done. With no bodies there is no last piece, so the empty group
// is appended here. The hand-over is here and not in AppendFrame, which may run on a pool thread,
// because the block writer's Failed belongs to the run's thread.
void JoinFrame(FrameText& frame) {
  if (!frame.Joined) AppendFrame(frame);
  frame.Joined = false;
  if (frame.Blocks != nullptr) HandOverIfFull(*frame.Blocks);
}

void OpenMovementBlock(MovementWriter& w) { Put(w, mf::kMovementOpening); }

void CloseMovementBlock(MovementWriter& w) { Put(w, mf::kMovementClosing); }

FrameText StartFrameText(const SystemModel& m, MovementWriter& w, BlockWriter* blocks) {
  const int n = std::max<int>(0, m.Environment.NumBodys);
  const std::size_t dims = std::max<int>(0, m.Environment.SpaceDimension);
  // Rounds up: 128 bodies make one piece, 129 make two, and none make none.
  const int pieces = (n + kPieceBodies - 1) / kPieceBodies;
  // Braces and commas of a body, and the longest text of each number.
  const std::size_t room = kPieceBodies * (3 + dims * (kRealTextMax + 1));
  // The result keeps the addresses of the model, the writer and the blocks, which must outlive it.
  return FrameText{&m, &w, blocks, 0, room, std::vector<char>(room * pieces), std::vector<std::size_t>(pieces)};
}

// The frame before must be joined by now, since the new pieces overwrite its text in Room.
Filler FramePieces(FrameText& frame) {
  frame.PiecesLeft = static_cast<int>(frame.Length.size());
  frame.Joined = false;
  return Filler{FormatPiece, frame.PiecesLeft, &frame};
}

// The FrameText is new at each call, so Written starts at 0 and no separator precedes the frame.
void WriteFrame(MovementWriter& w, const SystemModel& m) {
  FrameText frame = StartFrameText(m, w, nullptr);
  const Filler pieces = FramePieces(frame);
  for (int piece = 0; piece < pieces.Pieces; ++piece) pieces.Run(pieces.Context, piece);
  JoinFrame(frame);
}

namespace {

MovementFile& FileOf(const OutputSink& s) { return *static_cast<MovementFile*>(s.State); }

void Begin(OutputSink& s, const SystemModel& m, const FrameSelection& frames, const PairPotential*) {
  MovementFile& f = FileOf(s);
  WriteEnvironmentHeader(f.Text, m.Environment, frames);
  OpenMovementBlock(f.Text);
  f.Frames = StartFrameText(m, f.Text, &f.Blocks);
}

// The pieces read the model's current positions, not a copy, so these must not change until the
// pieces are done.
Filler Frame(OutputSink& s, const SystemModel&, std::int64_t) { return FramePieces(FileOf(s).Frames); }

void FrameDone(OutputSink& s) { JoinFrame(FileOf(s).Frames); }

void End(OutputSink& s) {
  MovementFile& f = FileOf(s);
  // Waiting first keeps the closing text behind the block in flight.
  FinishBlocks(f.Blocks);
  CloseMovementBlock(f.Text);
  FlushPending(f.Text.Pending, *f.Blocks.Output);
}

bool Failed(const OutputSink& s) { return WriteFailed(FileOf(s).Blocks); }

int Save(OutputSink& s, SavedOutput& saved) {
  MovementFile& f = FileOf(s);
  if (DrainBlocks(f.Blocks) || common::SyncOutput(*f.Blocks.Output)) return 1;
  saved.Length = f.Blocks.Output->Length;
  saved.Crc = f.Blocks.Output->Crc;
  // The count is needed to know whether the next frame starts with a separator.
  PutField(saved.State, static_cast<std::int64_t>(f.Frames.Written));
  return 0;
}

int Restore(OutputSink& s, const SystemModel& m, const FrameSelection&, const PairPotential*,
            const SavedOutput& saved) {
  MovementFile& f = FileOf(s);
  f.Frames = StartFrameText(m, f.Text, &f.Blocks);
  std::string_view state = saved.State;
  std::int64_t written = 0;
  if (!TakeField(state, written)) return 1;
  // Set after StartFrameText, which puts Written back to 0.
  f.Frames.Written = written;
  return 0;
}

}  // namespace

const SinkRow kMovementSinkRow = {.Needs = kGatherPositions,
                                  .Begin = Begin,
                                  .Frame = Frame,
                                  .FrameDone = FrameDone,
                                  .End = End,
                                  .Failed = Failed,
                                  .Save = Save,
                                  .Restore = Restore};

// The sink holds the file's address, so the file must stay in place while the sink is used.
OutputSink MovementSink(MovementFile& file) { return OutputSink{&kMovementSinkRow, &file}; }

}  // namespace engine
