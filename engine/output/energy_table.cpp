/*
 * Turns each written frame into one row of energies and momenta, in two steps driven through the
 * function table at the end. Positions and velocities are copied when the frame is written, and
 * once the forces at those positions are known they complete the copy into a row. Rows gather in
 * Pending, which the block writer sends on to the file. The drifts from the first row are printed
 * at the end and carried through a checkpoint.
 */
#include "engine/output/energy_table.h"

#include <charconv>
#include <cmath>

#include "engine/output/saved_fields.h"

namespace engine {

void AppendExact(std::string& text, double value) {
  char digits[32];
  // The shortest text of a double takes at most 24 characters, as in -1.7976931348623157e+308, so
  // 32 leave room.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, ec == std::errc() ? end : digits);
}

namespace {

EnergyTable& TableOf(const OutputSink& s) { return *static_cast<EnergyTable*>(s.State); }

// The room of a frame's state, and the line on the pairs whose work has no
// potential, as a run begins and as it goes on from a checkpoint.
void Prepare(EnergyTable& t, const SystemModel& m, const PairPotential* potential) {
  const std::size_t n = m.BodyTable.size();
  // Three slots a body whatever the dimension, component k of body i at 3 * i + k, so the cross
  // products need no case of their own for flat systems.
  t.X.assign(3 * n, 0.0);
  t.V.assign(3 * n, 0.0);
  if (potential->NonReciprocal > 0 && t.Report != nullptr)
    std::fprintf(t.Report,
                 " AVISO - %lld pares no reciprocos: su trabajo no tiene potencial, la energia total no se conserva\n",
                 static_cast<long long>(potential->NonReciprocal));
}

// Restore calls Prepare and not this, so a resumed file does not get the heading twice.
void Begin(OutputSink& s, const SystemModel& m, const FrameSelection&, const PairPotential* potential) {
  EnergyTable& t = TableOf(s);
  t.Pending += "# cycle time kinetic potential total px py pz Lx Ly Lz\n# non-reciprocal pairs: ";
  t.Pending += std::to_string(potential->NonReciprocal);
  t.Pending += '\n';
  Prepare(t, m, potential);
}

// The state the row will show; the components beyond the dimensions of
// the space stay 0.
Filler Frame(OutputSink& s, const SystemModel& m, std::int64_t) {
  EnergyTable& t = TableOf(s);
  const int dims = m.Environment.SpaceDimension;
  for (std::size_t i = 0; i < m.BodyTable.size(); ++i) {
    const float* x = CurrentPosition(m, m.BodyTable[i]);
    const float* v = CurrentVelocity(m, m.BodyTable[i]);
    for (int k = 0; k < dims; ++k) {
      t.X[3 * i + k] = x[k];
      t.V[3 * i + k] = v[k];
    }
  }
  return Filler{};
}

// The first row sets the reference. Totals of -12.5, -12.25 and -13 then leave a TotalDrift of
// 0.5, the largest distance to either side.
void Track(EnergyTable& t, double total, double momentum) {
  if (!t.Started) {
    t.Started = true;
    t.FirstTotal = total;
    t.FirstMomentum = momentum;
    return;
  }
  t.TotalDrift = std::fmax(t.TotalDrift, std::fabs(total - t.FirstTotal));
  t.MomentumDrift = std::fmax(t.MomentumDrift, std::fabs(momentum - t.FirstMomentum));
}

// Frame must have run for this same frame and for no later one, as X and V hold a single frame.
void FrameForces(OutputSink& s, const SystemModel& m, std::int64_t frame, const PairPotential& potential) {
  EnergyTable& t = TableOf(s);
  const int dims = m.Environment.SpaceDimension;
  const double dt = m.Environment.IncTemporal;
  // Frame 0's velocities are the source's; later ones are half a step
  // behind and take the other half kick from the frame's own forces.
  const double half = frame == 0 ? 0.0 : dt / 2;
  double kinetic = 0, potentialEnergy = 0, p[3] = {0, 0, 0}, l[3] = {0, 0, 0};
  for (std::size_t i = 0; i < m.BodyTable.size(); ++i) {
    const BodyRecord& b = m.BodyTable[i];
    const double mass = b.FieldParam[0];
    const double* x = &t.X[3 * i];
    double v[3] = {t.V[3 * i], t.V[3 * i + 1], t.V[3 * i + 2]};
    // With dt 0.5, a copied velocity of 1 and an acceleration of 2 give 1 + 0.25 * 2 = 1.5.
    for (int k = 0; k < dims; ++k) v[k] = v[k] + half * b.Acceleration[k];
    kinetic += 0.5 * mass * ((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) p[k] += mass * v[k];
    // Angular momentum about the origin: mass 2 at (3, 0, 0) with velocity (0, 4, 0) adds 2 * (3 *
    // 4) = 24 to l[2] and nothing to the other two.
    l[0] += mass * (x[1] * v[2] - x[2] * v[1]);
    l[1] += mass * (x[2] * v[0] - x[0] * v[2]);
    l[2] += mass * (x[0] * v[1] - x[1] * v[0]);
    potentialEnergy += potential.Share[i];
  }
  const double total = kinetic + potentialEnergy;
  std::string& row = t.Pending;
  row += std::to_string(frame);
  // The order here has to match the column names that Begin writes.
  for (double value :
       {static_cast<double>(frame) * dt, kinetic, potentialEnergy, total, p[0], p[1], p[2], l[0], l[1], l[2]}) {
    row += ' ';
    AppendExact(row, value);
  }
  row += '\n';
  Track(t, total, std::sqrt((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]));
  HandOverIfFull(t.Blocks);
}

// A drift relative to frame 0's value, or absolute where that is 0.
void ShowDrift(std::string& line, const char* what, double drift, double first) {
  line += what;
  // A drift of 0.5 from a first total of -12.5 shows as 0.04.
  AppendExact(line, first != 0 ? drift / std::fabs(first) : drift);
  line += first != 0 ? " (relativa)" : " (absoluta)";
}

void End(OutputSink& s) {
  EnergyTable& t = TableOf(s);
  // The thread must be done before the flush, or the last rows could reach the file ahead of the
  // block in flight.
  FinishBlocks(t.Blocks);
  FlushPending(t.Pending, *t.Blocks.Output);
  std::string line = " ENERGIA - Deriva maxima en los cuadros escritos:";
  ShowDrift(line, " energia total ", t.TotalDrift, t.FirstTotal);
  ShowDrift(line, ", |p| ", t.MomentumDrift, t.FirstMomentum);
  if (t.Report != nullptr) std::fprintf(t.Report, "%s\n", line.c_str());
}

bool Failed(const OutputSink& s) { return WriteFailed(TableOf(s).Blocks); }

int Save(OutputSink& s, SavedOutput& saved) {
  EnergyTable& t = TableOf(s);
  if (DrainBlocks(t.Blocks) || common::SyncOutput(*t.Blocks.Output)) return 1;
  // Read after the drain, so that both cover every row formatted so far.
  saved.Length = t.Blocks.Output->Length;
  saved.Crc = t.Blocks.Output->Crc;
  PutField(saved.State, static_cast<std::uint8_t>(t.Started));
  for (double value : {t.FirstTotal, t.FirstMomentum, t.TotalDrift, t.MomentumDrift}) PutField(saved.State, value);
  return 0;
}

int Restore(OutputSink& s, const SystemModel& m, const FrameSelection&, const PairPotential* potential,
            const SavedOutput& saved) {
  EnergyTable& t = TableOf(s);
  std::string_view state = saved.State;
  std::uint8_t started = 0;
  // Fields are taken in the order Save put them; the first one missing ends the restore with 1.
  if (!TakeField(state, started) || !TakeField(state, t.FirstTotal) || !TakeField(state, t.FirstMomentum) ||
      !TakeField(state, t.TotalDrift) || !TakeField(state, t.MomentumDrift))
    return 1;
  t.Started = started != 0;
  Prepare(t, m, potential);
  return 0;
}

}  // namespace

const SinkRow kEnergyTableRow = {.Needs = kGatherVelocities | kGatherForces,
                                 .Begin = Begin,
                                 .Frame = Frame,
                                 .FrameForces = FrameForces,
                                 .End = End,
                                 .Failed = Failed,
                                 .Save = Save,
                                 .Restore = Restore};

OutputSink EnergySink(EnergyTable& table) { return OutputSink{&kEnergyTableRow, &table}; }

}  // namespace engine
