// The fast form of one integration cycle: the acceleration phase split over
// threads and, where the processor has AVX2 or AVX-512, vectorised across
// the accelerated bodies.  It gives the same Acceleration bits as the plain
// ComputeAccelerations (the reference) for every thread count and on every
// path, because each body still adds its contributions in ascending order
// of the acting body, field by field, rounding exactly where the plain step
// rounds; acceleration_kernel_test and the engine fuzzer hold them equal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/physics/forces.h"
#include "engine/physics/laws.h"
#include "engine/physics/pair_potential.h"
#include "engine/physics/worker_pool.h"

namespace engine {

// kChoose takes the widest path this processor has.  kPortable is the plain
// step itself, ComputeAccelerations, shared out over the threads.
enum class KernelPath { kChoose, kPortable, kAvx2, kAvx512 };

// The Form of an acting body without a law in the field.
constexpr std::int8_t kNoLaw = -1;

// What the inner loop reads, laid out by quantity so the vector code loads
// it directly.  Every value is exactly the input or a product the plain
// step forms the same way for every pair; the factors are held in double,
// the precision the step computes in.  Only the positions change from one
// cycle to the next.
struct KernelInput {
  int Count = 0;
  int Dimensions = 0;
  int Fields = 0;
  std::vector<float> X, Y, Z;                // current positions (0 beyond the dimension)
  std::vector<double> Mass;                  // m(b) of the accelerated body
  std::vector<double> Receiver;              // q(i) for field f at [f * Count + i]
  std::vector<double> Actor;                 // the acting body's law factor at [f * Count + j]
  std::vector<std::int8_t> Form;             // the acting body's LaneForm at [f * Count + j], kNoLaw for none
  std::vector<LawFunction> Law;              // and its law
  std::vector<double> LawCode;               // the body's law code at [f * Count + b], -1 for none (for the energy)
  std::vector<PotentialFunction> Potential;  // and the law's potential
  std::vector<std::uint64_t> LawKey;         // the body's laws in every field, one byte each
};

// What the fast phase settles once for a run: nothing here is looked up or
// allocated again from one cycle to the next.
struct KernelState {
  bool Started = false;  // true once StartKernel has filled what follows
  KernelPath Path = KernelPath::kPortable;
  int Block = 1;         // bodies a thread takes at a time on this path
  int Threads = 1;       // threads that share a cycle
  int ThreadsAsked = 0;  // --threads: 0 lets the engine choose
  bool Acting = false;   // false: no body acts in any field, every sum stays 0
  KernelInput Input;
  std::FILE* Warnings = stderr;  // the line on threads refused; nullptr: not shown
};

// Whether this processor (and its operating system) runs the path.
bool ProcessorHas(KernelPath path);

// The processors this process may run on, counted once.
int HardwareThreads();

// The number of threads a cycle of m uses for the bodies first .. last-1:
// k.ThreadsAsked when set, else as many as those bodies have pairs
// enough to keep busy, never more than the blocks of k.Block bodies there
// are to share out (StartKernel settles the block before it asks).
int ChooseThreadCount(const SystemModel& m, const KernelState& k, int first, int last);

// Settles the path (kChoose: the widest one this processor has), the
// threads for the bodies first .. last-1 (starting them; fewer when the
// system refuses more, down to the calling thread alone) and the inputs
// that do not change during the run.  A process of a cluster computes
// only its own bodies; otherwise they are all of them.  Returns 1 when the
// path asked for is not available on this processor.
int StartKernel(SystemModel& m, KernelState& k, KernelPath path, int first, int last);
int StartKernel(SystemModel& m, KernelState& k, KernelPath path = KernelPath::kChoose);

// Phase 1 for the bodies first .. last-1, against every body, on the
// started path and threads (StartKernel for those bodies first if it was
// not called).  Each block whose sums are done is handed to move, by the
// thread that summed it; filler's pieces fill the threads' idle time.
// With potential, each body's share of the potential energy is formed
// beside (pair_potential.h).
void ComputeAccelerationsFast(SystemModel& m, KernelState& k, int first, int last, BlockMove move = {},
                              Filler filler = {}, PairPotential* potential = nullptr);

// The vector paths, each for bodies first .. last-1 over input filled for
// the current positions, only on a processor that has them.
void Avx2Accelerations(SystemModel& m, const KernelInput& in, PairPotential* potential, int first, int last);
void Avx512Accelerations(SystemModel& m, const KernelInput& in, PairPotential* potential, int first, int last);

// Bodies held in the registers of one vector block.
constexpr int kAvx2Block = 8;
constexpr int kAvx512Block = 16;

}  // namespace engine
