// The acceleration phase per ordered pair, on one and on every thread, next
// to the loop that only does what no form of the step can avoid: one double
// square root and four double divisions a pair, vectorised, on every thread.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "engine/acceleration_kernel.h"
#include "engine/integration_step.h"
#include "engine/laws.h"
#include "engine/worker_pool.h"

namespace {

int AllThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// A cloud of equal masses under gravity in three dimensions.
engine::Engine GravityCloud(int n) {
  engine::Engine e;
  engine::FillLawTable(e);
  e.Environment.NumBodys = static_cast<std::int16_t>(n);
  e.Environment.SpaceDimension = 3;
  e.Environment.NumCampos = 1;
  e.Environment.IncTemporal = 0.01f;
  e.BodyTable.assign(n, engine::BodyRecord{});
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-100.0f, 100.0f);
  for (auto& b : e.BodyTable) {
    for (int k = 0; k < 3; ++k) b.PositionA[k] = pos(rng);
    b.FieldKind[0] = engine::kLawGrav;
    b.FieldParam[0] = 1e10f;
  }
  return e;
}

void SetPairs(benchmark::State& state, long n) {
  const double pairs = static_cast<double>(n) * (n - 1);
  state.counters["ns_per_pair"] =
      benchmark::Counter(pairs * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Kernel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = state.range(1) ? static_cast<int>(state.range(1)) : AllThreads();
  const auto path = static_cast<engine::KernelPath>(state.range(2));
  engine::Engine e = GravityCloud(n);
  e.Threads = threads;
  if (engine::StartKernel(e, path)) {
    state.SkipWithError("path not available on this processor");
    return;
  }
  for (auto _ : state) {
    engine::ComputeAccelerationsFast(e, 0, n);
    benchmark::DoNotOptimize(e.BodyTable.data());
  }
  SetPairs(state, n);
}
BENCHMARK(Kernel)->ArgNames({"n", "threads", "path"})->Args({1024, 1, 2})->Args({4096, 1, 2})->Args({1024, 0, 2})->Args({4096, 0, 2})->Args({1024, 1, 3})->Args({4096, 1, 3})->Args({1024, 0, 3})->Args({4096, 0, 3})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole cycle as the engine runs it: the threads it chooses, the
// input prepared, the bodies moved.
void Cycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine e = GravityCloud(n);
  for (auto _ : state) {
    engine::AdvanceCycle(e);
    e.FirstStep = 0;
    benchmark::DoNotOptimize(e.BodyTable.data());
  }
  SetPairs(state, n);
}
BENCHMARK(Cycle)->ArgName("n")->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine e = GravityCloud(n);
  for (auto _ : state) {
    engine::ComputeAccelerations(e, 0, n);
    benchmark::DoNotOptimize(e.BodyTable.data());
  }
  SetPairs(state, n);
}
BENCHMARK(PlainStep)->ArgName("n")->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sixteen independent chains keep the divide unit busy; each lane of each
// pass is one pair.
__attribute__((target("avx2"))) double DividerRow(const double* v, int n) {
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
  std::atomic<int> NextRows{0};
};

// Rows are handed out eight at a time as workers come free, the way the
// engine hands out its blocks of bodies.
void DividerRows(void* context, int) {
  DividerShare& share = *static_cast<DividerShare*>(context);
  const int n = static_cast<int>(share.Values->size());
  for (int first = share.NextRows.fetch_add(8); first < n; first = share.NextRows.fetch_add(8))
    for (int i = first; i < std::min(n, first + 8); ++i)
      (*share.Sink)[i] = share.Wide ? DividerRow512(share.Values->data(), n) : DividerRow(share.Values->data(), n);
}

void DividerBound(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = state.range(1) ? static_cast<int>(state.range(1)) : AllThreads();
  std::vector<double> v(n);
  for (int j = 0; j < n; ++j) v[j] = j * 0.25;
  std::vector<double> sink(n);
  for (auto _ : state) {
    DividerShare share{&v, &sink, static_cast<int>(state.range(2))};
    engine::RunOnWorkers(threads, DividerRows, &share);
    benchmark::DoNotOptimize(sink.data());
  }
  SetPairs(state, n);
}
BENCHMARK(DividerBound)->ArgNames({"n", "threads", "wide"})->Args({4096, 1, 0})->Args({4096, 0, 0})->Args({4096, 1, 1})->Args({4096, 0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
