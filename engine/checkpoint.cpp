/*
 * Saves a running simulation to a checkpoint file and brings a later run back to that point. The
 * time loop polls CheckpointWanted and calls TakeCheckpoint, which collects the state of each
 * output sink, builds a CheckpointImage and writes its bytes. ResumeFromCheckpoint goes the other
 * way: it reads and checks the image, compares the partial outputs with it, and then fills the
 * engine. Both ways end in StartHook, and they share the CheckpointState inside the engine.
 * ImageBytes and ReadImage must agree field for field.
 */
#include "engine/checkpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/atomic_output.h"
#include "common/file_reason.h"
#include "engine/engine.h"
#include "engine/output/saved_fields.h"
#include "engine/outputs.h"
#include "engine/program_texts.h"

namespace engine {

namespace {

// The file's layout is docs/checkpoint.md; a change to it is a new
// version, and a program refuses a version newer than its own.
constexpr std::string_view kMagic = "talmorex-checkpoint\n";
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kByteOrder = 0x01020304;  // read back in another order on another kind of machine

using Clock = std::chrono::steady_clock;

// The clock is read every so many cycles: a small system's cycle is
// shorter than reading it.
constexpr unsigned kCyclesPerClockReading = 16;

// The cast is needed because the clock counts in its own ticks, while the interval may hold a
// fraction of a second.
Clock::time_point DueAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A name that still means the same file from another working folder.
std::string AbsolutePath(const std::string& path) {
  // An empty or absolute name stays as it is, and so does a relative one when the working folder
  // cannot be read.
  if (path.empty() || path[0] == '/') return path;
  char folder[4096];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  return std::string(folder) + "/" + path;
}

// ---- The file's bytes ------------------------------------------------------

void PutEnvironment(std::string& b, const EngineEnvironment& env) {
  // Fields go in one by one, in the order TakeEnvironment reads them; a field added or moved here
  // must be added or moved there too.
  PutField(b, env.Tiempo);
  PutField(b, env.IncTemporal);
  PutField(b, env.SpaceDimension);
  PutField(b, env.NumCampos);
  PutField(b, env.NumBodys);
  PutField(b, env.SinInteraccion);
  PutField(b, env.CycleCount);
  for (float read : {env.TiempoRead, env.SpaceDimensionRead, env.NumCamposRead, env.NumBodysRead}) PutField(b, read);
}

// Stops at the first field that does not fit, leaving the fields before it already overwritten, so
// env is of use only when the result is true.
bool TakeEnvironment(std::string_view& b, EngineEnvironment& env) {
  return TakeField(b, env.Tiempo) && TakeField(b, env.IncTemporal) && TakeField(b, env.SpaceDimension) &&
         TakeField(b, env.NumCampos) && TakeField(b, env.NumBodys) && TakeField(b, env.SinInteraccion) &&
         TakeField(b, env.CycleCount) && TakeField(b, env.TiempoRead) && TakeField(b, env.SpaceDimensionRead) &&
         TakeField(b, env.NumCamposRead) && TakeField(b, env.NumBodysRead);
}

// What a checkpoint keeps of one output row.
struct SavedRow {
  // A row the run did not want keeps 0 here and defaults in the rest, but still takes its place in
  // the file.
  std::uint8_t Wanted = 0;
  std::string Name;     // as the command line gave it
  std::string Final;    // the file it becomes, from any folder
  std::string Partial;  // the file written until then
  SavedOutput Saved;
};

// Everything a checkpoint holds.
struct CheckpointImage {
  // Some defaults are deliberately no valid checkpoint: ReadImage refuses Cycles 0 and FirstStep
  // 1, so both must come from a real run.
  std::int64_t Cycles = 0;
  std::int16_t CurrentBuffer = 1;
  std::int16_t FirstStep = 1;
  std::int32_t Every = 1;
  std::int16_t TechMessages = 0;
  double Seconds = 600;
  std::string SourceName;
  EngineEnvironment Environment;
  std::int16_t ListFill = 0;
  std::vector<float> Pool;
  std::vector<BodyRecord> Bodies;
  std::vector<SavedRow> Rows;
};

std::string ImageBytes(const CheckpointImage& c) {
  std::string b(kMagic);
  PutField(b, kVersion);
  PutField(b, kByteOrder);
  PutTextField(b, kProgramVersion);
  PutField(b, c.Cycles);
  PutField(b, c.CurrentBuffer);
  PutField(b, c.FirstStep);
  PutField(b, c.Every);
  PutField(b, c.TechMessages);
  PutField(b, c.Seconds);
  PutTextField(b, c.SourceName);
  PutEnvironment(b, c.Environment);
  PutField(b, c.ListFill);
  PutField(b, static_cast<std::uint32_t>(c.Pool.size()));
  b.append(reinterpret_cast<const char*>(c.Pool.data()), c.Pool.size() * sizeof(float));
  PutField(b, static_cast<std::uint32_t>(c.Bodies.size()));
  // The records are copied as they lie in memory, so any change to the members or layout of
  // BodyRecord changes the file format as well.
  b.append(reinterpret_cast<const char*>(c.Bodies.data()), c.Bodies.size() * sizeof(BodyRecord));
  PutField(b, static_cast<std::uint32_t>(c.Rows.size()));
  for (const SavedRow& row : c.Rows) {
    PutField(b, row.Wanted);
    PutTextField(b, row.Name);
    PutTextField(b, row.Final);
    PutTextField(b, row.Partial);
    PutField(b, row.Saved.Length);
    PutField(b, row.Saved.Crc);
    PutTextField(b, row.Saved.State);
  }
  // Taken before the checksum itself is appended, so it covers everything from the magic text to
  // the last row.
  const auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(b.data()), b.size()));
  PutField(b, crc);
  return b;
}

template <class T>
bool TakeArray(std::string_view& b, std::vector<T>& items, std::size_t most) {
  std::uint32_t count = 0;
  // The count is held against both the limit and the bytes left before the vector grows, so a
  // wrong count cannot ask for a huge allocation. With T a float, a count of 10 needs 40 bytes
  // still in b.
  if (!TakeField(b, count) || count > most || b.size() < std::size_t{count} * sizeof(T)) return false;
  items.resize(count);
  std::memcpy(items.data(), b.data(), std::size_t{count} * sizeof(T));
  b.remove_prefix(std::size_t{count} * sizeof(T));
  return true;
}

// Why the bytes are no checkpoint this program can go on from; nullptr
// when they are one, then read into c.
const char* ReadImage(std::string_view b, CheckpointImage& c) {
  // On input shorter than the magic text, substr gives just what there is, which then compares
  // unequal.
  if (b.substr(0, kMagic.size()) != kMagic) return "not a checkpoint of talmorex";
  const std::string_view whole = b;
  b.remove_prefix(kMagic.size());
  std::uint32_t version = 0, order = 0;
  if (!TakeField(b, version) || !TakeField(b, order)) return "damaged: it is cut short";
  // Tested before the version, because a version in the other byte order is misread: 1 would
  // appear as 16777216 and be reported as a newer layout.
  if (order != kByteOrder) return "written on a machine of another kind";
  if (version > kVersion) return "written by a newer talmorex: its layout is unknown to this one";
  if (version != kVersion) return "not a checkpoint of talmorex";
  // The checksum, last, covers every byte before it.
  std::uint32_t stored = 0;
  if (b.size() < sizeof stored) return "damaged: it is cut short";
  // Read from the end of the whole text, not from b, whose front has already been taken off. The
  // size test above makes sure these bytes do not overlap the header fields.
  std::memcpy(&stored, whole.data() + whole.size() - sizeof stored, sizeof stored);
  b.remove_suffix(sizeof stored);
  const auto crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(whole.data()), whole.size() - sizeof stored));
  if (crc != stored) return "damaged: its checksum does not match its contents";
  std::string program;
  std::uint32_t rows = 0;
  // The row count must equal this program's own table, since rows are matched by position and
  // carry no other key. The limits on the pool and the bodies are upper bounds here; the exact
  // sizes are tested below.
  if (!TakeTextField(b, program) || !TakeField(b, c.Cycles) || !TakeField(b, c.CurrentBuffer) ||
      !TakeField(b, c.FirstStep) || !TakeField(b, c.Every) || !TakeField(b, c.TechMessages) ||
      !TakeField(b, c.Seconds) || !TakeTextField(b, c.SourceName) || !TakeEnvironment(b, c.Environment) ||
      !TakeField(b, c.ListFill) || !TakeArray(b, c.Pool, kListPoolSlots) ||
      !TakeArray(b, c.Bodies, std::size_t{32767}) || !TakeField(b, rows) || rows != OutputRows().size())
    return "damaged: its contents are not whole";
  c.Rows.resize(rows);
  for (SavedRow& row : c.Rows)
    if (!TakeField(b, row.Wanted) || !TakeTextField(b, row.Name) || !TakeTextField(b, row.Final) ||
        !TakeTextField(b, row.Partial) || !TakeField(b, row.Saved.Length) || !TakeField(b, row.Saved.Crc) ||
        !TakeTextField(b, row.Saved.State))
      return "damaged: its contents are not whole";
  const EngineEnvironment& env = c.Environment;
  // The checksum proves only that the bytes are as written; this tests that they make sense
  // together. Nothing may be left over, and at least one cycle must be done and one remain: of 100
  // cycles, 99 done is accepted and 100 is refused. Writing !(Seconds > 0) also turns away a NaN,
  // which Seconds <= 0 would let through.
  if (!b.empty() || c.Pool.size() != kListPoolSlots || env.NumBodys < 0 ||
      c.Bodies.size() != static_cast<std::size_t>(env.NumBodys) || c.Cycles < 1 || c.Cycles >= env.CycleCount ||
      (c.CurrentBuffer != 0 && c.CurrentBuffer != 1) || c.FirstStep != 0 || c.Every < 1 || !(c.Seconds > 0) ||
      c.Rows[kMovementOutput].Wanted != 1)
    return "damaged: its contents do not hold together";
  return nullptr;
}

// ---- The partial outputs ---------------------------------------------------

// The CRC-32 of the first length bytes of the file at fd (no shorter), as
// they were with bytes at offset (the saved bytes an output changes later).
bool PartialCrc(int fd, std::uint64_t length, std::uint64_t offset, const std::string& bytes, std::uint32_t& crc) {
  // The range from..to is the part taken from bytes instead of the file. With length 1000, offset
  // 4 and 8 bytes, the file gives 0 to 4, bytes gives 4 to 12 and the file gives 12 to 1000. An
  // offset past length makes both ends equal length, and empty bytes makes them equal too, so the
  // file alone is summed.
  const std::uint64_t from = std::min(offset, length);
  const std::uint64_t to = std::min(length, offset + bytes.size());
  crc = 0;
  if (!common::ReadBackCrc(fd, 0, from, crc)) return false;
  crc = static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), to - from));
  return common::ReadBackCrc(fd, to, length, crc);
}

// The bytes an output's row puts back at a resumption, if any.
void SavedBytesOf(const OutputRow& row, const SavedOutput& saved, std::uint64_t& offset, std::string& bytes) {
  // A sink without SavedBytes yields offset 0 and no bytes, which PartialCrc and the resumption
  // both take as nothing to put back.
  offset = 0;
  bytes.clear();
  if (row.Sink->SavedBytes != nullptr) row.Sink->SavedBytes(saved, offset, bytes);
}

// Why a wanted output's partial file is not as the checkpoint left it;
// nullptr when it is, or when it cannot be opened (the reason then in
// error).
const char* CheckPartial(const OutputRow& row, const SavedRow& saved, int& error) {
  const int fd = open(saved.Partial.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat st;
  const char* why = nullptr;
  std::uint64_t offset = 0;
  std::string bytes;
  SavedBytesOf(row, saved.Saved, offset, bytes);
  std::uint32_t crc = 0;
  // Each test relies on those before it: st is filled before its size is used, and the length is
  // known to be there before the checksum reads that far. A file longer than Length passes, as the
  // run may have written on after its checkpoint. The shared lock is given up when the descriptor
  // is closed.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0)
    why = "a run of talmorex still writes it";
  else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = "not a regular file";
  else if (static_cast<std::uint64_t>(st.st_size) < saved.Saved.Length)
    why = "shorter than at the checkpoint: it is not the run's own";
  else if (!PartialCrc(fd, saved.Saved.Length, offset, bytes, crc))
    why = "cannot be read";
  else if (crc != saved.Saved.Crc)
    why = "changed since the checkpoint: it is not the run's own";
  close(fd);
  return why;
}

// ---- The hook --------------------------------------------------------------

int CheckpointWanted(CheckpointHook& h) {
  CheckpointState& c = static_cast<Engine*>(h.State)->Checkpoints;
  // The signal is looked at on every call, before the clock is rationed and before WritesFile, so
  // a process that writes no checkpoint also answers it.
  if (c.Signal != 0) return kCheckpointWanted | kStopAtCheckpoint;
  // Calls 1 to 15 return here; the 16th reads the clock and starts the count again.
  if (!c.WritesFile || ++c.Polls < kCyclesPerClockReading) return 0;
  c.Polls = 0;
  return Clock::now() >= c.Due ? kCheckpointWanted : 0;
}

CheckpointImage ImageOf(const Engine& e, const SystemModel& m, std::int64_t cycles,
                        const std::vector<SavedOutput>& saved) {
  CheckpointImage c;
  c.Cycles = cycles;
  c.CurrentBuffer = m.CurrentBuffer;
  c.FirstStep = m.FirstStep;
  c.Every = e.Options.Frames.Every;
  c.TechMessages = e.Options.TechMessages;
  c.Seconds = e.Checkpoints.Seconds;
  c.SourceName = e.Options.SourceName;
  c.Environment = m.Environment;
  c.ListFill = m.Pool.ListFill;
  c.Pool.assign(m.Pool.Slot, m.Pool.Slot + kListPoolSlots);
  c.Bodies = m.BodyTable;
  // saved holds entries for wanted rows only, in table order, so next moves on only with those. If
  // the first and third rows are wanted, they take saved[0] and saved[1], while the second still
  // gets its empty row.
  std::size_t next = 0;
  for (const OutputRow& row : OutputRows()) {
    SavedRow& r = c.Rows.emplace_back();
    r.Wanted = Wanted(row, e.Options) ? 1 : 0;
    if (!r.Wanted) continue;
    const common::AtomicOutput& out = e.Files.*row.File;
    r.Name = e.Options.*row.Name;
    r.Final = AbsolutePath(out.FinalPath);
    r.Partial = AbsolutePath(out.PartialPath);
    r.Saved = saved[next++];
  }
  return c;
}

// Returns 0, or the error number held by the output when opening or committing fails.
int WriteCheckpoint(const std::string& path, const std::string& bytes) {
  common::AtomicOutput out;
  if (common::OpenOutput(out, path)) return out.Error;
  common::WriteOutput(out, bytes.data(), bytes.size());
  return common::CommitOutput(out) ? out.Error : 0;
}

int TakeCheckpoint(CheckpointHook& h, SystemModel& m, std::span<OutputSink> sinks, std::int64_t cycles) {
  Engine& e = *static_cast<Engine*>(h.State);
  CheckpointState& c = e.Checkpoints;
  if (!c.WritesFile) return 0;
  std::vector<SavedOutput> saved(sinks.size());
  int error = 0;
  // Save tells only that it failed, so EIO stands in for the reason. The other sinks are still
  // asked, but after any failure no checkpoint is written.
  for (std::size_t s = 0; s < sinks.size(); ++s)
    if (sinks[s].Row->Save(sinks[s], saved[s])) error = EIO;
  if (error == 0) error = WriteCheckpoint(c.Path, ImageBytes(ImageOf(e, m, cycles, saved)));
  // Set after the write and also after a failure: the time spent saving does not shorten the next
  // interval, and a full disk is not tried again at every poll.
  c.Due = DueAfter(c.Seconds);
  if (error != 0) {
    std::fprintf(stderr, " AVISO - No he podido grabar el punto de control en el ciclo %lld: %s\n",
                 static_cast<long long>(cycles), c.Path.c_str());
    common::ShowFileReason(kProgramName, c.Path, error);
    // Written and Cycles are left alone, so they still describe the last checkpoint that
    // succeeded, if there was one.
    return 1;
  }
  // The partial files now belong to the checkpoint: no failure or signal
  // removes them.
  for (const OutputRow& row : OutputRows())
    if (Wanted(row, e.Options)) common::KeepPartialOutput(e.Files.*row.File);
  c.Written = true;
  c.Cycles = cycles;
  if (e.Options.TechMessages)
    std::fprintf(e.Console, "\n TEC: Punto de control en el ciclo %lld: %s\n", static_cast<long long>(cycles),
                 c.Path.c_str());
  return 0;
}

void StartHook(Engine& e) {
  CheckpointState& c = e.Checkpoints;
  c.Due = DueAfter(c.Seconds);
  // The hook keeps the address of the engine, and the signal handling is given that of Signal, so
  // the engine must not move from here on. Seconds must be set before this call, as Due is counted
  // from it.
  c.Hook = CheckpointHook{CheckpointWanted, TakeCheckpoint, &e};
  common::DeferEndingSignals(&c.Signal);
}

int RefuseCheckpoint(const Engine& e, const std::string& name, const char* reason) {
  std::fprintf(e.Console, " ERROR - No puedo abrir el fichero de punto de control: %s", name.c_str());
  common::ShowFileReason(kProgramName, name, reason);
  return 1;
}

// The console line names the checkpoint, while name is the file at fault, which may be one of the
// partial outputs. The result is 1 so that a caller can return it directly.
int RefuseResumption(const Engine& e, const std::string& name, const char* reason) {
  std::fprintf(e.Console, " ERROR - No puedo continuar desde el punto de control: %s", e.Options.ResumeName.c_str());
  common::ShowFileReason(kProgramName, name, reason);
  return 1;
}

// The whole file, or false with errno.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  // A read of 0 bytes means either the end or an error, and only ferror tells them apart. errno is
  // kept aside because fclose may change it.
  const bool read = std::ferror(f) == 0;
  const int error = errno;
  std::fclose(f);
  errno = error;
  return read;
}

}  // namespace

bool TakesCheckpoints(const Engine& e) { return !e.Options.CheckpointName.empty() || !e.Options.ResumeName.empty(); }

int PrepareCheckpoints(Engine& e) {
  const std::string& name = e.Options.CheckpointName;
  common::AtomicOutput probe;
  // A trial opening shows whether the checkpoint can be written and yields its final path for the
  // comparison below; it is then discarded.
  if (common::OpenOutput(probe, name)) return RefuseCheckpoint(e, name, std::strerror(probe.Error));
  const std::string final = probe.FinalPath;
  common::DiscardOutput(probe);
  struct stat st, theirs;
  const bool exists = stat(name.c_str(), &st) == 0;
  for (const OutputRow& row : OutputRows()) {
    if (!Wanted(row, e.Options)) continue;
    const common::AtomicOutput& out = e.Files.*row.File;
    // Device and inode find an output reached through another name, such as a hard or symbolic
    // link. The path comparison beside it covers names under which no file exists yet.
    const bool open =
        exists && fstat(out.Descriptor, &theirs) == 0 && st.st_dev == theirs.st_dev && st.st_ino == theirs.st_ino;
    if (open || final == out.FinalPath || final == out.PartialPath)
      return RefuseCheckpoint(e, name, "an output of the run has that name");
  }
  // lstat does not follow links, so a symbolic link that leads nowhere also counts as a file. This
  // comes after the loop so that a clash with an output gets its own reason.
  if (lstat(name.c_str(), &st) == 0)
    return RefuseCheckpoint(e, name, "a file has that name (a stopped run's checkpoint goes on with --resume)");
  CheckpointState& c = e.Checkpoints;
  c.Path = name;
  c.Seconds = e.Options.CheckpointSeconds;
  StartHook(e);
  return 0;
}

int ResumeFromCheckpoint(Engine& e) {
  const std::string& name = e.Options.ResumeName;
  std::string bytes;
  if (!ReadWholeFile(name, bytes)) return RefuseResumption(e, name, std::strerror(errno));
  CheckpointImage c;
  if (const char* why = ReadImage(bytes, c)) return RefuseResumption(e, name, why);
  // Every partial output is checked before any is touched.
  const auto rows = OutputRows();
  // Up to the end of this loop neither the engine nor any file has been changed, so a refusal
  // leaves both as they were.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!c.Rows[r].Wanted) continue;
    int error = 0;
    if (const char* why = CheckPartial(rows[r], c.Rows[r], error)) return RefuseResumption(e, c.Rows[r].Partial, why);
    if (error != 0) return RefuseResumption(e, c.Rows[r].Partial, std::strerror(error));
  }
  EngineOptions& o = e.Options;
  o.SourceName = c.SourceName;
  o.Frames.Every = c.Every;
  // The messages are on if either the stopped run or this command line asked for them.
  o.TechMessages = static_cast<std::int16_t>(o.TechMessages | c.TechMessages);
  // Later checkpoints of this run go to the same file it was resumed from.
  o.CheckpointName = name;
  if (!o.CheckpointSecondsGiven) o.CheckpointSeconds = c.Seconds;
  SystemModel& m = e.Model;
  m.Environment = c.Environment;
  m.Pool.ListFill = c.ListFill;
  // ReadImage has made sure that the pool has exactly kListPoolSlots entries, so the copy fits the
  // array.
  std::copy(c.Pool.begin(), c.Pool.end(), m.Pool.Slot);
  m.BodyTable = std::move(c.Bodies);
  m.CurrentBuffer = c.CurrentBuffer;
  m.FirstStep = c.FirstStep;
  CheckpointState& state = e.Checkpoints;
  state.Saved.clear();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SavedRow& saved = c.Rows[r];
    if (!saved.Wanted) continue;
    o.*rows[r].Name = saved.Name;
    common::AtomicOutput& out = e.Files.*rows[r].File;
    std::uint64_t offset = 0;
    std::string put;
    SavedBytesOf(rows[r], saved.Saved, offset, put);
    // The saved bytes go in after the output has been reopened, and pwrite leaves the file
    // position alone, so appending goes on from where it was. A write of fewer bytes than asked
    // counts as a failure.
    if (common::ResumePartialOutput(out, saved.Final, saved.Partial, saved.Saved.Length, saved.Saved.Crc) ||
        (!put.empty() && pwrite(out.Descriptor, put.data(), put.size(), static_cast<off_t>(offset)) !=
                             static_cast<ssize_t>(put.size())))
      return RefuseResumption(e, saved.Partial, std::strerror(errno));
    state.Saved.push_back(saved.Saved);
  }
  state.Path = name;
  state.Seconds = o.CheckpointSeconds;
  // The file just read is itself a valid checkpoint, so a failure before the next one can still
  // point to it, and a finished run removes it.
  state.Written = true;
  // Cycles moves on with each new checkpoint, while ResumeCycle keeps the starting point.
  state.Cycles = state.ResumeCycle = c.Cycles;
  StartHook(e);
  std::fprintf(e.Console, " Continuando desde el punto de control: %s (ciclo %lld de %lld)\n", name.c_str(),
               static_cast<long long>(c.Cycles), static_cast<long long>(m.Environment.CycleCount));
  return 0;
}

// Points into the engine, and is of use only once PrepareCheckpoints, ResumeFromCheckpoint or
// FollowCheckpoints has filled the hook.
CheckpointHook* CheckpointHookOf(Engine& e) { return TakesCheckpoints(e) ? &e.Checkpoints.Hook : nullptr; }

void FollowCheckpoints(Engine& e) {
  // With this off, TakeCheckpoint returns at once and CheckpointWanted never reads the clock, so
  // Due has no effect here.
  e.Checkpoints.WritesFile = false;
  StartHook(e);
}

void RemoveCheckpoint(const Engine& e) {
  // Without a checkpoint of this run, whatever stands under Path is left alone.
  if (e.Checkpoints.Written) unlink(e.Checkpoints.Path.c_str());
}

bool SayHowToResume(const Engine& e, bool stopped) {
  const CheckpointState& c = e.Checkpoints;
  // Cycles below is that of the last successful checkpoint, which may lie well before the point
  // where a run failed.
  if (!c.Written) return false;
  if (stopped)
    std::fprintf(stderr, " AVISO - Ejecucion detenida en el ciclo %lld: continue con --resume=%s\n",
                 static_cast<long long>(c.Cycles), c.Path.c_str());
  else
    std::fprintf(stderr, " AVISO - El punto de control del ciclo %lld sigue en %s: continue con --resume=%s\n",
                 static_cast<long long>(c.Cycles), c.Path.c_str(), c.Path.c_str());
  std::fflush(stderr);
  return true;
}

}  // namespace engine
