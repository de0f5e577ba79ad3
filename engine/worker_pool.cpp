#include "engine/worker_pool.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

// The pool is a resource of the process, like the heap: one for every
// engine state, started on first use and stopped when the program ends.
struct WorkerPool {
  std::mutex Lock;
  std::condition_variable Wake;
  std::condition_variable Finished;
  std::vector<std::thread> Threads;
  std::uint64_t Round = 0;   // counts the hand-outs; a worker runs each once
  int Wanted = 0;            // workers 1 .. Wanted-1 take part in this round
  int Running = 0;           // calls of this round not yet returned
  WorkFunction Work = nullptr;
  void* Context = nullptr;
  bool Stopping = false;

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& t : Threads) t.join();
  }
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

void WorkerLoop(WorkerPool& pool, int worker) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(pool.Lock);
  for (;;) {
    pool.Wake.wait(hold, [&] { return pool.Stopping || pool.Round != seen; });
    if (pool.Stopping) return;
    seen = pool.Round;
    if (worker >= pool.Wanted) continue;
    WorkFunction work = pool.Work;
    void* context = pool.Context;
    hold.unlock();
    work(context, worker);
    hold.lock();
    if (--pool.Running == 0) pool.Finished.notify_one();
  }
}

}  // namespace

void RunOnWorkers(int workers, WorkFunction work, void* context) {
  if (workers <= 1) {
    work(context, 0);
    return;
  }
  WorkerPool& pool = Pool();
  {
    std::lock_guard<std::mutex> hold(pool.Lock);
    while (static_cast<int>(pool.Threads.size()) < workers - 1) {
      const int worker = static_cast<int>(pool.Threads.size()) + 1;
      pool.Threads.emplace_back(WorkerLoop, std::ref(pool), worker);
    }
    pool.Work = work;
    pool.Context = context;
    pool.Wanted = workers;
    pool.Running = workers - 1;
    ++pool.Round;
  }
  pool.Wake.notify_all();
  work(context, 0);
  std::unique_lock<std::mutex> hold(pool.Lock);
  pool.Finished.wait(hold, [&] { return pool.Running == 0; });
}

}  // namespace engine
