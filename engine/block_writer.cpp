/*
 * Hands full blocks of pending output to one background thread, so the caller waits only while the
 * previous block is still being written. Lock and Changed guard Busy, Stopping and Written;
 * InFlight belongs to the thread while Busy is set and to the caller otherwise.
 */
#include "engine/block_writer.h"

#include <new>
#include <system_error>
#include <utility>

#include "common/atomic_output.h"

namespace engine {

namespace {

void WriteBlocks(BlockWriter& w) {
  std::unique_lock<std::mutex> hold(w.Lock);
  for (;;) {
    w.Changed.wait(hold, [&] { return w.Busy || w.Stopping; });
    // Busy is tested before Stopping, so a block already handed over is written before the thread
    // ends.
    if (!w.Busy) return;
    // Only this thread touches the output while a block is in flight.
    hold.unlock();
    common::WriteOutput(w.Out->Output, w.InFlight.data(), w.InFlight.size());
    const int failed = w.Out->Output.Failed;
    w.InFlight.clear();
    hold.lock();
    w.Written = failed;
    w.Busy = 0;
    w.Changed.notify_all();
  }
}

void AwaitBlock(BlockWriter& w, std::unique_lock<std::mutex>& hold) {
  w.Changed.wait(hold, [&] { return !w.Busy; });
}

}  // namespace

void HandOverIfFull(BlockWriter& w) {
  if (w.Out->Pending.size() < kWriteBlock) return;
  if (!w.Thread.joinable() && !w.Stopping) {
    try {
      w.Thread = std::thread(WriteBlocks, std::ref(w));
    } catch (const std::system_error&) {
      w.Stopping = 1;  // no thread: every block is written at once
    }
  }
  if (!w.Thread.joinable()) {
    FlushPending(*w.Out);
    w.Failed = w.Out->Output.Failed;
    return;
  }
  std::unique_lock<std::mutex> hold(w.Lock);
  AwaitBlock(w, hold);
  // The result is that of the block before, so a failed write shows one handover later.
  w.Failed = w.Written;
  if (w.Failed) return;
  // The thread left InFlight cleared, so Pending comes back empty.
  std::swap(w.InFlight, w.Out->Pending);
  w.Busy = 1;
  w.Changed.notify_all();
}

int WriteFailed(const BlockWriter& w) { return w.Failed; }

void FinishBlocks(BlockWriter& w) {
  if (!w.Thread.joinable()) return;
  {
    std::unique_lock<std::mutex> hold(w.Lock);
    AwaitBlock(w, hold);
    w.Stopping = 1;
    w.Changed.notify_all();
  }
  w.Thread.join();
}

BlockWriter::~BlockWriter() { FinishBlocks(*this); }

}  // namespace engine
