#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

// How long a thread watches for the next round before it sleeps: longer
// than the work between two cycles of a small system, far shorter than
// anything a person would notice as a busy processor.
constexpr auto kWatch = std::chrono::microseconds(50);

// A round is one 32-bit word: the number of workers in its low bits and a
// count of rounds above them, so that a thread learns from one load both
// that a round began and whether it takes part.
constexpr std::uint32_t kWorkerBits = 13;
constexpr std::uint32_t kWorkerMask = (1u << kWorkerBits) - 1;
static_assert(kMaxWorkers <= static_cast<int>(kWorkerMask));

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Waits until word differs from old: watching first, then sleeping.
template <class T>
T AwaitChange(const std::atomic<T>& word, T old) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int spins = 0;; ++spins) {
    const T now = word.load(std::memory_order_acquire);
    if (now != old) return now;
    if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) break;
    Relax();
  }
  for (;;) {
    word.wait(old, std::memory_order_acquire);
    const T now = word.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

// The pool is a resource of the process, like the heap: one for every
// engine state, started on first use and stopped when the program ends.
struct WorkerPool {
  std::mutex Growing;  // held only while threads are started
  std::vector<std::thread> Threads;
  std::atomic<std::uint32_t> Round{0};
  std::atomic<int> Running{0};  // calls of this round not yet returned
  std::atomic<int> Stopping{0};
  // Written before Round announces a round, read only by its workers.
  WorkFunction Work = nullptr;
  void* Context = nullptr;

  ~WorkerPool() {
    Stopping.store(1);
    Round.fetch_add(1u << kWorkerBits);
    Round.notify_all();
    for (std::thread& t : Threads) t.join();
  }
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

void WorkerLoop(WorkerPool& pool, int worker, std::uint32_t seen) {
  for (;;) {
    seen = AwaitChange(pool.Round, seen);
    if (pool.Stopping.load()) return;
    if (worker >= static_cast<int>(seen & kWorkerMask)) continue;
    pool.Work(pool.Context, worker);
    if (pool.Running.fetch_sub(1, std::memory_order_acq_rel) == 1) pool.Running.notify_one();
  }
}

}  // namespace

int StartWorkers(int wanted) {
  wanted = std::clamp(wanted, 1, kMaxWorkers);
  WorkerPool& pool = Pool();
  std::lock_guard<std::mutex> hold(pool.Growing);
  while (static_cast<int>(pool.Threads.size()) < wanted - 1) {
    const int worker = static_cast<int>(pool.Threads.size()) + 1;
    // A system out of threads or memory refuses the thread: the run goes
    // on with those already there.
    try {
      pool.Threads.emplace_back(WorkerLoop, std::ref(pool), worker, pool.Round.load());
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return std::min(wanted, static_cast<int>(pool.Threads.size()) + 1);
}

int RunOnWorkers(int workers, WorkFunction work, void* context) {
  if (workers > 1) workers = StartWorkers(workers);
  if (workers <= 1) {
    work(context, 0);
    return 1;
  }
  WorkerPool& pool = Pool();
  pool.Work = work;
  pool.Context = context;
  pool.Running.store(workers - 1, std::memory_order_relaxed);
  const std::uint32_t round = (pool.Round.load() & ~kWorkerMask) + (1u << kWorkerBits);
  pool.Round.store(round | static_cast<std::uint32_t>(workers), std::memory_order_release);
  pool.Round.notify_all();
  work(context, 0);
  for (int left = pool.Running.load(std::memory_order_acquire); left != 0;
       left = pool.Running.load(std::memory_order_acquire))
    AwaitChange(pool.Running, left);
  return workers;
}

}  // namespace engine
