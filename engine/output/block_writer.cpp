#include "engine/output/block_writer.h"

#include <new>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// Text is handed over once it reaches this size.
constexpr std::size_t kWriteBlock = 1 << 20;

void WriteBlocks(BlockWriter& w) {
  std::unique_lock<std::mutex> hold(w.Lock);
  for (;;) {
    w.Changed.wait(hold, [&] { return w.Busy || w.Stopping; });
    if (!w.Busy) return;
    // Only this thread touches the output while a block is in flight.
    hold.unlock();
    common::WriteOutput(*w.Output, w.InFlight.data(), w.InFlight.size());
    w.InFlight.clear();
    hold.lock();
    w.Busy = false;
    w.Changed.notify_all();
  }
}

void AwaitBlock(BlockWriter& w, std::unique_lock<std::mutex>& hold) {
  w.Changed.wait(hold, [&] { return !w.Busy; });
}

}  // namespace

void FlushPending(std::string& pending, common::AtomicOutput& out) {
  if (pending.empty()) return;
  common::WriteOutput(out, pending.data(), pending.size());
  pending.clear();
}

void HandOverIfFull(BlockWriter& w) {
  if (w.Pending->size() < kWriteBlock) return;
  if (!w.Thread.joinable() && !w.Stopping) {
    try {
      w.Thread = std::thread(WriteBlocks, std::ref(w));
    } catch (const std::system_error&) {
      w.Stopping = true;  // no thread: every block is written at once
    }
  }
  if (!w.Thread.joinable()) {
    FlushPending(*w.Pending, *w.Output);
    w.Failed = w.Output->Failed != 0;
    return;
  }
  std::unique_lock<std::mutex> hold(w.Lock);
  AwaitBlock(w, hold);
  // With no block in flight the output is this thread's to read.
  w.Failed = w.Output->Failed != 0;
  if (w.Failed) return;
  std::swap(w.InFlight, *w.Pending);
  w.Busy = true;
  w.Changed.notify_all();
}

bool WriteFailed(const BlockWriter& w) { return w.Failed; }

int DrainBlocks(BlockWriter& w) {
  if (w.Thread.joinable()) {
    std::unique_lock<std::mutex> hold(w.Lock);
    AwaitBlock(w, hold);
  }
  FlushPending(*w.Pending, *w.Output);
  w.Failed = w.Output->Failed != 0;
  return w.Failed ? 1 : 0;
}

void FinishBlocks(BlockWriter& w) {
  if (!w.Thread.joinable()) return;
  {
    std::unique_lock<std::mutex> hold(w.Lock);
    AwaitBlock(w, hold);
    w.Stopping = true;
    w.Changed.notify_all();
  }
  w.Thread.join();
}

BlockWriter::~BlockWriter() { FinishBlocks(*this); }

}  // namespace engine
