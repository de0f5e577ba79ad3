// An output's text goes to its file in blocks of about a megabyte,
// each written by a thread of its own while the cycles go on: the run hands
// a full block over and collects the next one meanwhile.  The blocks reach
// the file in the order they were handed over, so the bytes are those of
// writing each block at once; where the system gives no thread, that is
// what happens.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "common/atomic_output.h"

namespace engine {

struct BlockWriter {
  std::string* Pending = nullptr;          // the text formatted and not yet handed over
  common::AtomicOutput* Output = nullptr;  // where the blocks go
  std::string InFlight;                    // the block being written
  std::thread Thread;                      // none until the first block, or when the system refuses it
  std::mutex Lock;
  std::condition_variable Changed;
  bool Busy = false;  // true while InFlight is being written
  bool Stopping = false;
  // The output's Failed as read at each hand-over, once no block is in
  // flight, so that a run notices a failed write at the same cycle however
  // long the writing took: the run's own thread only.
  bool Failed = false;

  BlockWriter(std::string& pending, common::AtomicOutput& output) : Pending(&pending), Output(&output) {}
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter();
};

// Writes the pending text at once.  A failing write is kept in out (its
// Failed flag), and the commit will then refuse the file.
void FlushPending(std::string& pending, common::AtomicOutput& out);

// Hands the pending text over once it fills a block: it becomes the block
// in flight, after the one before it is written.
void HandOverIfFull(BlockWriter& w);

// True once a block could not be written, as known at the last hand-over.
bool WriteFailed(const BlockWriter& w);

// Waits for the block in flight and stops the thread; the pending text is
// left for the caller to write.
void FinishBlocks(BlockWriter& w);

// Waits for the block in flight and writes the pending text at once; the
// thread goes on (for a checkpoint).  0, or 1 once a write failed.
int DrainBlocks(BlockWriter& w);

}  // namespace engine
