// The pool must run every item of a round exactly once and return only
// after all of them, round after round, as the numbers of items and of
// threads change, whether its threads were still watching for the round or
// had gone to sleep, and whatever threads come late to a round.
#include "engine/physics/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Tally {
  std::vector<std::atomic<int>> Calls = std::vector<std::atomic<int>>(64);
  std::atomic<int> Outside{0};
  std::mutex Lock;
  std::set<std::thread::id> Threads;
};

void Count(void* context, int item) {
  Tally& t = *static_cast<Tally*>(context);
  // A slow item: the caller must still wait for it.
  if (item == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    t.Threads.insert(std::this_thread::get_id());
  }
  if (item < 0 || item >= 64)
    ++t.Outside;
  else
    ++t.Calls[item];
}

TEST(WorkerPool, RunsEachItemOnceARoundAndWaitsForAll) {
  struct Case {
    int Items;
    int Threads;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {5, 1}, {7, 4}, {64, 16}, {3, 16}, {64, 2}, {40, 7}};
  for (const Case& c : cases) {
    Tally t;
    for (int round = 0; round < 5; ++round) {
      const int ran = RunItems(c.Items, c.Threads, Count, &t);
      ASSERT_EQ(std::max(1, std::min(c.Items, c.Threads)), ran) << c.Items << " items, " << c.Threads << " threads";
      // Long enough for the waiting threads to fall asleep before the last rounds.
      if (round == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(0, t.Outside.load());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(i < c.Items ? 5 : 0, t.Calls[i].load()) << c.Items << " items, item " << i;
    // Never more threads than were asked for.
    EXPECT_LE(static_cast<int>(t.Threads.size()), std::max(1, c.Threads));
  }
}

TEST(WorkerPool, StartsAsManyThreadsAsAskedWithinItsLimit) {
  EXPECT_EQ(1, StartWorkers(0));
  EXPECT_EQ(1, StartWorkers(1));
  EXPECT_EQ(5, StartWorkers(5));
  EXPECT_EQ(3, StartWorkers(3));  // a pool that has more runs fewer when asked
}

// Rounds that come just as the waiting threads give up watching and go to
// sleep, and rounds of fewer items than threads (a thread that wakes late
// finds the round over): a round announced in that moment must still be
// done, and no late thread may take an item of the next.  Run in a thread
// of its own, so that a round that never ends fails the test instead of
// hanging it.
TEST(WorkerPool, NoRoundIsLostWhileThreadsFallAsleep) {
  constexpr int kRounds = 5000;
  struct Stress {
    std::atomic<long> Done{0};
    std::atomic<int> Finished{0};
  } stress;
  std::thread driver([&stress] {
    std::minstd_rand rng(7);
    for (int round = 0; round < kRounds; ++round) {
      RunItems(
          1 + round % 3, 4, [](void* c, int) { ++static_cast<Stress*>(c)->Done; }, &stress);
      // Pauses around the time a thread watches before it sleeps.
      const auto pause = std::chrono::microseconds(40 + rng() % 20);
      const auto until = std::chrono::steady_clock::now() + pause;
      while (std::chrono::steady_clock::now() < until) {
      }
    }
    stress.Finished = 1;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!stress.Finished && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!stress.Finished) {
    ADD_FAILURE() << "a round was lost after " << stress.Done.load() << " items: the pool hangs";
    std::abort();  // the driver cannot be joined
  }
  driver.join();
  long expected = 0;
  for (int round = 0; round < kRounds; ++round) expected += 1 + round % 3;
  EXPECT_EQ(expected, stress.Done.load());
}

}  // namespace
}  // namespace engine
