// The acceleration phase per ordered pair, on one and on every thread, next
// to the loop that only does what no form of the step can avoid: one double
// square root and four double divisions a pair (the distance, the law, the
// three components), in registers of 256 and of 512 bits, on as many
// threads.  bench/run runs it with repetitions in random order and reads
// the minimum and the median.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/laws.h"
#include "engine/physics/time_loop.h"
#include "engine/physics/worker_pool.h"

namespace {

// A cloud of equal masses under gravity in three dimensions.
engine::Engine GravityCloud(int n) {
  engine::Engine e;
  e.Model.Environment.NumBodys = static_cast<std::int16_t>(n);
  e.Model.Environment.SpaceDimension = 3;
  e.Model.Environment.NumCampos = 1;
  e.Model.Environment.IncTemporal = 0.01f;
  e.Model.BodyTable.assign(n, engine::BodyRecord{});
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-100.0f, 100.0f);
  for (auto& b : e.Model.BodyTable) {
    for (int k = 0; k < 3; ++k) b.PositionA[k] = pos(rng);
    b.FieldKind[0] = engine::kLawGrav;
    b.FieldParam[0] = 1e10f;
  }
  return e;
}

// 0 threads in a benchmark's arguments is every thread of the machine.
int ThreadsOf(const benchmark::State& state, int index) {
  return state.range(index) ? static_cast<int>(state.range(index)) : engine::HardwareThreads();
}

void SetPairs(benchmark::State& state, long n) {
  const double pairs = static_cast<double>(n) * (n - 1);
  state.counters["ns_per_pair"] =
      benchmark::Counter(pairs * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Phase 1 alone on a path (2: AVX2, 3: AVX-512) and a number of threads.
void Kernel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto path = static_cast<engine::KernelPath>(state.range(2));
  engine::Engine e = GravityCloud(n);
  e.Kernel.ThreadsAsked = ThreadsOf(state, 1);
  if (engine::StartKernel(e.Model, e.Kernel, path)) {
    state.SkipWithError("this processor does not have the path");
    return;
  }
  for (auto _ : state) {
    engine::ComputeAccelerationsFast(e.Model, e.Kernel, 0, n);
    benchmark::DoNotOptimize(e.Model.BodyTable.data());
  }
  SetPairs(state, n);
}
BENCHMARK(Kernel)
    ->ArgNames({"n", "threads", "path"})
    ->ArgsProduct({{1024, 4096},
                   {1, 0},
                   {static_cast<int>(engine::KernelPath::kAvx2), static_cast<int>(engine::KernelPath::kAvx512)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole cycle as the engine runs it: the path and the threads it
// chooses, the positions refreshed, the bodies moved.
void Cycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine e = GravityCloud(n);
  engine::StartKernel(e.Model, e.Kernel);
  for (auto _ : state) {
    engine::ComputeAccelerationsFast(e.Model, e.Kernel, 0, n,
                                     engine::BlockMove{[](void*, engine::SystemModel& m, int first, int last) {
                                       engine::KickAndDrift(m, first, last);
                                     }});
    engine::FlipBuffers(e.Model);
    e.Model.FirstStep = 0;
    benchmark::DoNotOptimize(e.Model.BodyTable.data());
  }
  SetPairs(state, n);
}
BENCHMARK(Cycle)->ArgName("n")->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain step: the reference every fast form is held equal to.
void PlainStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine e = GravityCloud(n);
  for (auto _ : state) {
    engine::ComputeAccelerations(e.Model, 0, n);
    benchmark::DoNotOptimize(e.Model.BodyTable.data());
  }
  SetPairs(state, n);
}
BENCHMARK(PlainStep)->ArgName("n")->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Independent chains keep the divide unit busy; each lane of each pass is
// one pair.
__attribute__((target("avx2"))) double DividerRow256(const double* v, int n) {
  __m256d acc[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
  const __m256d one = _mm256_set1_pd(1.0);
  for (int j = 0; j + 16 <= n; j += 16) {
    for (int u = 0; u < 4; ++u) {
      __m256d x = _mm256_add_pd(_mm256_loadu_pd(v + j + 4 * u), one);
      __m256d s = _mm256_sqrt_pd(x);
      __m256d q = _mm256_div_pd(x, s);
      q = _mm256_add_pd(q, _mm256_div_pd(one, x));
      q = _mm256_add_pd(q, _mm256_div_pd(s, x));
      q = _mm256_add_pd(q, _mm256_div_pd(x, _mm256_add_pd(s, one)));
      acc[u] = _mm256_add_pd(acc[u], q);
    }
  }
  alignas(32) double out[4];
  _mm256_store_pd(out, _mm256_add_pd(_mm256_add_pd(acc[0], acc[1]), _mm256_add_pd(acc[2], acc[3])));
  return out[0] + out[1] + out[2] + out[3];
}

__attribute__((target("avx512f"))) double DividerRow512(const double* v, int n) {
  __m512d acc[4] = {_mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd()};
  const __m512d one = _mm512_set1_pd(1.0);
  for (int j = 0; j + 32 <= n; j += 32) {
    for (int u = 0; u < 4; ++u) {
      __m512d x = _mm512_add_pd(_mm512_loadu_pd(v + j + 8 * u), one);
      __m512d s = _mm512_sqrt_pd(x);
      __m512d q = _mm512_div_pd(x, s);
      q = _mm512_add_pd(q, _mm512_div_pd(one, x));
      q = _mm512_add_pd(q, _mm512_div_pd(s, x));
      q = _mm512_add_pd(q, _mm512_div_pd(x, _mm512_add_pd(s, one)));
      acc[u] = _mm512_add_pd(acc[u], q);
    }
  }
  alignas(64) double out[8];
  _mm512_store_pd(out, _mm512_add_pd(_mm512_add_pd(acc[0], acc[1]), _mm512_add_pd(acc[2], acc[3])));
  return out[0] + out[1] + out[2] + out[3] + out[4] + out[5] + out[6] + out[7];
}

struct DividerShare {
  const std::vector<double>* Values;
  std::vector<double>* Sink;
  int Wide;
};

// Rows are handed out sixteen at a time as threads come free, the way the
// engine hands out its blocks of bodies.
constexpr int kDividerRows = 16;

void DividerRows(void* context, int item) {
  DividerShare& share = *static_cast<DividerShare*>(context);
  const int n = static_cast<int>(share.Values->size());
  for (int i = item * kDividerRows; i < std::min(n, (item + 1) * kDividerRows); ++i)
    (*share.Sink)[i] = share.Wide ? DividerRow512(share.Values->data(), n) : DividerRow256(share.Values->data(), n);
}

void DividerBound(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = ThreadsOf(state, 1);
  const int wide = static_cast<int>(state.range(2));
  if (!engine::ProcessorHas(wide ? engine::KernelPath::kAvx512 : engine::KernelPath::kAvx2)) {
    state.SkipWithError("this processor does not have registers of that width");
    return;
  }
  std::vector<double> v(n);
  for (int j = 0; j < n; ++j) v[j] = j * 0.25;
  std::vector<double> sink(n);
  for (auto _ : state) {
    DividerShare share{&v, &sink, wide};
    engine::RunItems((n + kDividerRows - 1) / kDividerRows, threads, DividerRows, &share);
    benchmark::DoNotOptimize(sink.data());
  }
  SetPairs(state, n);
}
BENCHMARK(DividerBound)
    ->ArgNames({"n", "threads", "wide"})
    ->ArgsProduct({{4096}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
