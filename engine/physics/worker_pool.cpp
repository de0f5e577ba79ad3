#include "engine/physics/worker_pool.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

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
constexpr auto kWatch = std::chrono::microseconds(250);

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

// A word that threads wait on, and how many of them sleep on it.  The
// sleeping is the futex of Linux, so that the order of the two sides is
// plain: a waiter counts itself as a sleeper before it looks at the word
// a last time, and a writer writes the word before it looks for sleepers,
// both in sequential consistency; so either the waiter sees the new value
// or the writer sees the sleeper and wakes it.
struct Signal {
  std::atomic<std::uint32_t> Word{0};
  std::atomic<int> Sleepers{0};
};

long Futex(Signal& s, int operation, std::uint32_t value) {
  return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&s.Word), operation, value, nullptr, nullptr, 0);
}

void WakeSleepers(Signal& s) {
  if (s.Sleepers.load(std::memory_order_seq_cst) > 0) Futex(s, FUTEX_WAKE_PRIVATE, INT32_MAX);
}

// Waits until the word differs from old and returns its new value:
// watching first, then sleeping.
std::uint32_t AwaitChange(Signal& s, std::uint32_t old) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int spins = 0;; ++spins) {
    const std::uint32_t now = s.Word.load(std::memory_order_acquire);
    if (now != old) return now;
    if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) break;
    Relax();
  }
  for (;;) {
    s.Sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (s.Word.load(std::memory_order_seq_cst) == old) Futex(s, FUTEX_WAIT_PRIVATE, old);
    s.Sleepers.fetch_sub(1, std::memory_order_seq_cst);
    const std::uint32_t now = s.Word.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

// The pool is a resource of the process, like the heap: one for every
// engine state, started on first use and stopped when the program ends.
struct WorkerPool {
  std::mutex Growing;  // held only while threads are started
  std::vector<std::thread> Threads;
  Signal Round;  // the rounds handed out, and their threads
  // The round's claims in one word, so that a thread reads them whole: the
  // round's word, its count of items, and the next item to take.
  std::atomic<std::uint64_t> Claims{0};
  Signal Done;  // items of this round that are done
  std::atomic<int> Stopping{0};
  // Written before the round is announced; read only by a thread that
  // holds a claim on it, so always those of the round it claimed in.
  ItemFunction Work = nullptr;
  void* Context = nullptr;

  ~WorkerPool() {
    Stopping.store(1);
    Round.Word.fetch_add(1u << kWorkerBits, std::memory_order_seq_cst);
    WakeSleepers(Round);
    for (std::thread& t : Threads) t.join();
  }
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

std::uint64_t ClaimsOf(std::uint32_t round, int items) {
  return static_cast<std::uint64_t>(round) << 32 | static_cast<std::uint64_t>(items) << 16;
}

// Takes items of the given round until none is left.  A claim that finds
// another round's word in the claims (this one is over) takes nothing, so
// a thread that comes late can never touch a round it was not part of.
// Early claims take several items at once and the last ones one, so that
// the threads meet on the claims' word less often and still end together;
// a thread counts its items done once, when it finds none left.
void TakeItems(WorkerPool& pool, std::uint32_t round) {
  const int threads = static_cast<int>(round & kWorkerMask);
  std::uint64_t claims = pool.Claims.load(std::memory_order_acquire);
  int items = 0, done = 0;
  for (;;) {
    items = static_cast<int>(claims >> 16 & 0xFFFF);
    const int next = static_cast<int>(claims & 0xFFFF);
    if (static_cast<std::uint32_t>(claims >> 32) != round || next >= items) break;
    const int take = std::max(1, (items - next) / (2 * threads));
    if (!pool.Claims.compare_exchange_weak(claims, claims + take, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;
    for (int i = next; i < next + take; ++i) pool.Work(pool.Context, i);
    done += take;
    claims = pool.Claims.load(std::memory_order_acquire);
  }
  if (done > 0 && static_cast<int>(pool.Done.Word.fetch_add(done, std::memory_order_seq_cst)) + done == items)
    WakeSleepers(pool.Done);
}

void WorkerLoop(WorkerPool& pool, int worker, std::uint32_t seen) {
  for (;;) {
    seen = AwaitChange(pool.Round, seen);
    if (pool.Stopping.load()) return;
    if (worker < static_cast<int>(seen & kWorkerMask)) TakeItems(pool, seen);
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
      pool.Threads.emplace_back(WorkerLoop, std::ref(pool), worker, pool.Round.Word.load());
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return std::min(wanted, static_cast<int>(pool.Threads.size()) + 1);
}

namespace {

// A round's items followed by a filler's pieces, as one list of items.
struct FilledRound {
  ItemFunction Item;
  void* Context;
  int Items;
  Filler Fill;
};

void FilledItem(void* context, int i) {
  const FilledRound& round = *static_cast<const FilledRound*>(context);
  if (i < round.Fill.Pieces)
    round.Fill.Run(round.Fill.Context, i);
  else
    round.Item(round.Context, i - round.Fill.Pieces);
}

}  // namespace

int RunItems(int items, int threads, ItemFunction item, void* context, Filler filler) {
  if (filler.Pieces > 0) {
    FilledRound round{item, context, items, filler};
    return RunItems(items + filler.Pieces, threads, FilledItem, &round);
  }
  items = std::clamp(items, 0, kMaxItems);
  threads = std::min(threads, items);
  if (threads > 1) threads = StartWorkers(threads);
  if (threads <= 1) {
    for (int i = 0; i < items; ++i) item(context, i);
    return 1;
  }
  WorkerPool& pool = Pool();
  pool.Work = item;
  pool.Context = context;
  pool.Done.Word.store(0, std::memory_order_relaxed);
  const std::uint32_t round =
      ((pool.Round.Word.load() & ~kWorkerMask) + (1u << kWorkerBits)) | static_cast<std::uint32_t>(threads);
  pool.Claims.store(ClaimsOf(round, items), std::memory_order_relaxed);
  pool.Round.Word.store(round, std::memory_order_seq_cst);
  WakeSleepers(pool.Round);
  TakeItems(pool, round);
  for (std::uint32_t done = pool.Done.Word.load(std::memory_order_acquire); static_cast<int>(done) != items;)
    done = AwaitChange(pool.Done, done);
  return threads;
}

}  // namespace engine
