// The pool must run every worker of a round exactly once and return only
// after all of them, round after round, as the number of workers changes,
// whether its threads were still watching for the round or had gone to
// sleep.
#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Tally {
  std::vector<std::atomic<int>> Calls = std::vector<std::atomic<int>>(16);
  std::atomic<int> Outside{0};
};

void Count(void* context, int worker) {
  Tally& t = *static_cast<Tally*>(context);
  // A slow worker: the caller must still wait for it.
  if (worker == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (worker < 0 || worker >= 16) ++t.Outside;
  else ++t.Calls[worker];
}

TEST(WorkerPool, RunsEachWorkerOnceARoundAndWaitsForAll) {
  for (int workers : {1, 4, 2, 7, 16, 3, 16}) {
    Tally t;
    for (int round = 0; round < 5; ++round) {
      ASSERT_EQ(workers, RunOnWorkers(workers, Count, &t));
      // Long enough for the waiting threads to fall asleep before the last rounds.
      if (round == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(0, t.Outside.load());
    for (int w = 0; w < 16; ++w) EXPECT_EQ(w < workers ? 5 : 0, t.Calls[w].load()) << workers << " workers, worker " << w;
  }
}

TEST(WorkerPool, StartsAsManyWorkersAsAskedWithinItsLimit) {
  EXPECT_EQ(1, StartWorkers(0));
  EXPECT_EQ(1, StartWorkers(1));
  EXPECT_EQ(5, StartWorkers(5));
  EXPECT_EQ(3, StartWorkers(3));  // a pool that has more runs fewer when asked
}

TEST(WorkerPool, WorkerZeroIsTheCallingThread) {
  struct Seen {
    std::thread::id Zero;
  } seen;
  RunOnWorkers(3, [](void* c, int w) { if (w == 0) static_cast<Seen*>(c)->Zero = std::this_thread::get_id(); }, &seen);
  EXPECT_EQ(std::this_thread::get_id(), seen.Zero);
}

}  // namespace
}  // namespace engine
