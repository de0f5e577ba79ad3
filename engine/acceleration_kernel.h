// The fast form of one integration cycle: the acceleration phase split over
// threads and, where the processor has AVX2, vectorised across the
// accelerated bodies.  It gives the same Acceleration bits as the plain
// ComputeAccelerations for every thread count and on every path, because
// each body still adds its contributions in ascending order of the acting
// body, field by field, rounding exactly where the plain step rounds.
#pragma once

#include <vector>

#include "engine/model.h"

namespace engine {

enum class KernelPath { kChoose, kPortable, kAvx2 };

// Per-cycle copy of what the inner loop reads, laid out by quantity so the
// vector code loads it directly.  Every value is exactly the input or a
// product the plain step forms the same way for every pair; the factors
// are held in double, the precision the step computes in.
struct KernelInput {
  int Count = 0;
  int Dimensions = 0;
  int Fields = 0;
  std::vector<float> X, Y, Z;        // current positions (0 beyond the dimension)
  std::vector<double> Mass;          // m(b) of the accelerated body
  std::vector<double> Receiver;      // q(i) for field f at [f * Count + i]
  std::vector<double> Actor;         // the acting body's law factor at [f * Count + j]
  std::vector<std::int16_t> Code;    // the acting body's law at [f * Count + j]
};

// Fills in from the current buffers of e.
void PrepareKernelInput(const Engine& e, KernelInput& in);

// Phase 1 for bodies first .. last-1 over prepared input, one body at a time.
void PortableAccelerations(Engine& e, const KernelInput& in, int first, int last);

// The same, four bodies to a register, kAvx2Block bodies at a time from
// first on; only for a processor with AVX2.
void Avx2Accelerations(Engine& e, const KernelInput& in, int first, int last);
constexpr int kAvx2Block = 8;

// 1 when this processor runs the AVX2 path.
int Avx2Available();

// The number of threads a cycle of e uses for the bodies first .. last-1:
// Engine::Threads when set, else every hardware thread once those bodies
// have pairs enough to gain from them.
int ChooseThreadCount(const Engine& e, int first, int last);
int ChooseThreadCount(const Engine& e);

// Phase 1 for all bodies on the given path and number of threads.  Returns
// 1 when the AVX2 path is asked for on a processor without it, else 0.
int ComputeAccelerationsFast(Engine& e, KernelPath path, int threads);

// Work that may run beside phase 1 because it only reads what phase 1
// reads (the current positions): the writer formats the frame just made
// while the next one is computed.
struct SideTask {
  void (*Run)(void* context) = nullptr;
  void* Context = nullptr;
};

// Phase 1 as ComputeAccelerationsFast on the chosen path for the bodies
// first .. last-1 against all bodies, with side run by one of the threads
// before it takes its share of the bodies.
void ComputeAccelerationsBeside(Engine& e, int threads, SideTask side, int first, int last);

// One whole cycle: the fast phase 1 on the chosen path and threads, then
// MoveBodies.  The side task, when given, runs during phase 1.
void AdvanceCycle(Engine& e, SideTask side = {});

}  // namespace engine
