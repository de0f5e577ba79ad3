#include "engine/output/netcdf_trajectory.h"

#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/output/saved_fields.h"

namespace engine {

namespace {

NetcdfTrajectory& TrajectoryOf(const OutputSink& s) { return *static_cast<NetcdfTrajectory*>(s.State); }

// Keeps the library's first error, and the output's, so that the commit
// refuses the file and says why.
bool Check(NetcdfTrajectory& t, int status) {
  if (status == NC_NOERR || t.Error != 0) return t.Error == 0 && status == NC_NOERR;
  t.Error = status;
  t.Output->Failed = 1;
  // The library's system errors are errno values; its own are negative,
  // and it has words for them.
  t.Output->Error = status > 0 ? status : EIO;
  if (status < 0) t.Output->Reason = nc_strerror(status);
  return false;
}

// A trajectory needs an atom dimension of one body or more: a length of 0
// would be a second unlimited dimension, which the format has no room for.
constexpr int kNoBodies = 1;

bool PutText(NetcdfTrajectory& t, int variable, const char* name, const char* text) {
  return Check(t, nc_put_att_text(t.File, variable, name, std::strlen(text), text));
}

constexpr char kComment[] =
    "The numbers are in the units of the source file, whatever they are; the "
    "unit names are the convention's. The velocities are the leapfrog's, half a step behind the "
    "positions (frame 0's are the source's).";

// The bodies of one piece of a frame's copy.
constexpr int kPieceBodies = 512;

void WriteRecord(NetcdfTrajectory& t, const NetcdfRecord& record, std::size_t frame) {
  if (t.Error != 0) return;
  const std::size_t n = record.Positions.size() / 3;
  const std::size_t at[] = {frame, 0, 0}, count[] = {1, n, 3};
  Check(t, nc_put_var1_float(t.File, t.Time, at, &record.Time));
  Check(t, nc_put_vara_float(t.File, t.Coordinates, at, count, record.Positions.data()));
  Check(t, nc_put_vara_float(t.File, t.Velocities, at, count, record.Speeds.data()));
}

// Every record handed over and not yet written, in order: record k is in
// Records[k % 2].
void WriteHanded(NetcdfTrajectory& t) {
  for (; t.Written < t.Handed; ++t.Written) WriteRecord(t, t.Records[t.Written % 2], t.Written);
}

void StartRecords(NetcdfTrajectory& t, std::size_t bodies) {
  for (NetcdfRecord& record : t.Records) {
    record.Positions.assign(3 * bodies, 0.0f);
    record.Speeds.assign(3 * bodies, 0.0f);
  }
}

// The file and its header: the dimensions, the variables and their units.
void Begin(OutputSink& s, const SystemModel& m, const FrameSelection&, const PairPotential*) {
  NetcdfTrajectory& t = TrajectoryOf(s);
  const std::size_t n = m.BodyTable.size();
  // The library opens the file again through its descriptor, so that the
  // bytes go where the output has them go (a file with no name yet).
  if (n == 0) {
    t.Error = kNoBodies;
    t.Output->Failed = 1;
    t.Output->Error = EINVAL;
    t.Output->Reason = "a NetCDF trajectory needs at least one body";
    return;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(t.Output->Descriptor);
  // Large blocks: the library would otherwise write a record in many small
  // pieces, a system call each.
  std::size_t block = std::size_t{1} << 20;
  if (!Check(t, nc__create(path.c_str(), NC_CLOBBER | NC_64BIT_OFFSET, 0, &block, &t.File))) return;
  int old = 0, frame = 0, spatial = 0, atom = 0, label = 0;
  Check(t, nc_set_fill(t.File, NC_NOFILL, &old));
  Check(t, nc_def_dim(t.File, "frame", NC_UNLIMITED, &frame));
  Check(t, nc_def_dim(t.File, "spatial", 3, &spatial));
  Check(t, nc_def_dim(t.File, "atom", n, &atom));
  PutText(t, NC_GLOBAL, "Conventions", "AMBER");
  PutText(t, NC_GLOBAL, "ConventionVersion", "1.0");
  PutText(t, NC_GLOBAL, "program", t.Program);
  PutText(t, NC_GLOBAL, "programVersion", t.Version);
  PutText(t, NC_GLOBAL, "comment", kComment);
  Check(t, nc_def_var(t.File, "spatial", NC_CHAR, 1, &spatial, &label));
  Check(t, nc_def_var(t.File, "time", NC_FLOAT, 1, &frame, &t.Time));
  PutText(t, t.Time, "units", "picosecond");
  const int shape[] = {frame, atom, spatial};
  Check(t, nc_def_var(t.File, "coordinates", NC_FLOAT, 3, shape, &t.Coordinates));
  PutText(t, t.Coordinates, "units", "angstrom");
  Check(t, nc_def_var(t.File, "velocities", NC_FLOAT, 3, shape, &t.Velocities));
  PutText(t, t.Velocities, "units", "angstrom/picosecond");
  Check(t, nc_enddef(t.File));
  Check(t, nc_put_var_text(t.File, label, "xyz"));
  // What comes before the records, for the checkpoints' checksums.
  struct stat st;
  if (Check(t, nc_sync(t.File)) && fstat(t.Output->Descriptor, &st) == 0) {
    t.HeaderBytes = t.DataEnd = static_cast<std::uint64_t>(st.st_size);
    t.DataCrc = 0;
  }
  StartRecords(t, n);
}

// Piece 0 hands the frame before to the library; the others copy this one.
// The pool hands a filler's pieces out first, so the library's work is one
// thread's share of the round, where a writer thread of its own would
// take a processor from the threads that compute.
void FramePiece(void* context, int piece) {
  NetcdfTrajectory& t = *static_cast<NetcdfTrajectory*>(context);
  if (piece-- == 0) {
    WriteHanded(t);
    return;
  }
  const SystemModel& m = *t.Model;
  NetcdfRecord& record = t.Records[t.Handed % 2];
  const int dims = m.Environment.SpaceDimension;
  const std::size_t last = std::min<std::size_t>(m.BodyTable.size(), (piece + 1) * std::size_t{kPieceBodies});
  for (std::size_t i = piece * std::size_t{kPieceBodies}; i < last; ++i) {
    const float* x = CurrentPosition(m, m.BodyTable[i]);
    const float* v = CurrentVelocity(m, m.BodyTable[i]);
    for (int k = 0; k < dims; ++k) {
      record.Positions[3 * i + k] = x[k];
      record.Speeds[3 * i + k] = v[k];
    }
  }
}

// The frame goes into the record the library no longer needs, copied by
// the pool's threads beside the next cycle's forces (which move nothing the
// frame shows), while one of them writes the frame before.
Filler Frame(OutputSink& s, const SystemModel& m, std::int64_t frame) {
  NetcdfTrajectory& t = TrajectoryOf(s);
  if (t.File < 0) return Filler{};
  t.Model = &m;
  t.Records[t.Handed % 2].Time = static_cast<float>(static_cast<double>(frame) * m.Environment.IncTemporal);
  const int pieces = static_cast<int>((m.BodyTable.size() + kPieceBodies - 1) / kPieceBodies);
  return Filler{FramePiece, 1 + pieces, &t};
}

// The record is whole: the next frame's round, or the end, writes it.
void FrameDone(OutputSink& s) {
  NetcdfTrajectory& t = TrajectoryOf(s);
  if (t.File >= 0) ++t.Handed;
}

void End(OutputSink& s) {
  NetcdfTrajectory& t = TrajectoryOf(s);
  if (t.File < 0) return;
  WriteHanded(t);
  Check(t, nc_close(t.File));
  t.File = -1;
}

bool Failed(const OutputSink& s) { return TrajectoryOf(s).Error != 0; }

// Every record handed over written, the library's buffers and the file on
// the disk; the records' checksum grows by what was written since the
// last checkpoint, and the header's is taken anew.
int Save(OutputSink& s, SavedOutput& saved) {
  NetcdfTrajectory& t = TrajectoryOf(s);
  if (t.File < 0) return t.Error != 0 ? 1 : 0;
  WriteHanded(t);
  if (t.Error != 0 || !Check(t, nc_sync(t.File)) || common::SyncOutput(*t.Output)) return 1;
  struct stat st;
  std::uint32_t header = 0;
  const int fd = t.Output->Descriptor;
  if (fstat(fd, &st) != 0 || !common::ReadBackCrc(fd, 0, t.HeaderBytes, header) ||
      !common::ReadBackCrc(fd, t.DataEnd, static_cast<std::uint64_t>(st.st_size), t.DataCrc))
    return Check(t, errno > 0 ? errno : EIO) ? 0 : 1;
  t.DataEnd = static_cast<std::uint64_t>(st.st_size);
  saved.Length = t.DataEnd;
  saved.Crc =
      static_cast<std::uint32_t>(crc32_combine(header, t.DataCrc, static_cast<z_off_t>(t.DataEnd - t.HeaderBytes)));
  PutField(saved.State, static_cast<std::uint64_t>(t.Written));
  for (std::uint64_t value : {t.HeaderBytes, t.DataEnd}) PutField(saved.State, value);
  PutField(saved.State, t.DataCrc);
  return 0;
}

// The file is cut back and its count of records put back as saved: the
// library opens it again and goes on with the next record.
int Restore(OutputSink& s, const SystemModel& m, const FrameSelection&, const PairPotential*,
            const SavedOutput& saved) {
  NetcdfTrajectory& t = TrajectoryOf(s);
  std::string_view state = saved.State;
  std::uint64_t written = 0;
  if (!TakeField(state, written) || !TakeField(state, t.HeaderBytes) || !TakeField(state, t.DataEnd) ||
      !TakeField(state, t.DataCrc))
    return 1;
  const std::string path = "/proc/self/fd/" + std::to_string(t.Output->Descriptor);
  std::size_t block = std::size_t{1} << 20;
  int old = 0;
  if (!Check(t, nc__open(path.c_str(), NC_WRITE, &block, &t.File)) || !Check(t, nc_set_fill(t.File, NC_NOFILL, &old)) ||
      !Check(t, nc_inq_varid(t.File, "time", &t.Time)) ||
      !Check(t, nc_inq_varid(t.File, "coordinates", &t.Coordinates)) ||
      !Check(t, nc_inq_varid(t.File, "velocities", &t.Velocities)))
    return 1;
  t.Handed = t.Written = static_cast<std::size_t>(written);
  StartRecords(t, m.BodyTable.size());
  return 0;
}

void SavedBytes(const SavedOutput& saved, std::uint64_t& offset, std::string& bytes) {
  std::string_view state = saved.State;
  std::uint64_t written = 0;
  TakeField(state, written);
  const std::uint32_t count = static_cast<std::uint32_t>(written);
  const unsigned char big[] = {static_cast<unsigned char>(count >> 24), static_cast<unsigned char>(count >> 16),
                               static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
  offset = kRecordCountOffset;
  bytes.assign(reinterpret_cast<const char*>(big), sizeof big);
}

}  // namespace

NetcdfTrajectory::~NetcdfTrajectory() {
  if (File >= 0) nc_abort(File);
}

const SinkRow kNetcdfTrajectoryRow = {.Needs = kGatherVelocities,
                                      .Begin = Begin,
                                      .Frame = Frame,
                                      .FrameDone = FrameDone,
                                      .End = End,
                                      .Failed = Failed,
                                      .Save = Save,
                                      .Restore = Restore,
                                      .SavedBytes = SavedBytes};

OutputSink NetcdfSink(NetcdfTrajectory& trajectory) { return OutputSink{&kNetcdfTrajectoryRow, &trajectory}; }

}  // namespace engine
