// A pool of threads that live for the whole run, so that a cycle hands
// work to threads already waiting instead of starting new ones.  A round
// of work is a number of items, claimed one at a time by whichever thread
// is free, the calling thread among them; the round is over when every
// item is done, whatever threads never got one.  Between rounds the
// threads watch for the next one for a short while and only then sleep,
// so that a run of short cycles never pays for waking a thread, while a
// thread left without work gives its processor away.
#pragma once

namespace engine {

using ItemFunction = void (*)(void* context, int item);

// The most threads one round can have, and the most items.
constexpr int kMaxWorkers = 4096;
constexpr int kMaxItems = 65535;

// Starts threads until the pool can run wanted threads (the caller
// counted).  Returns how many it can run: wanted, or fewer (down to 1, the
// caller alone) when the system refuses to start more threads.
int StartWorkers(int wanted);

// Work that runs beside a round's own items on its threads: its pieces
// are handed out first, so that they are done while the round's items
// (the sums of the bodies, the last of them halved) still keep every
// thread busy, and the round ends on its own short items.  The run's
// outputs format a frame this way while the next one is computed.
struct Filler {
  ItemFunction Run = nullptr;
  int Pieces = 0;
  void* Context = nullptr;
};

// Calls filler's pieces and item(context, i) once for every i from 0 to
// items-1 (together at most kMaxItems), on the calling thread and
// on up to threads-1 threads of the pool, and returns once every call has
// returned.  Returns how many threads could take part.  One thread at a
// time may hand out rounds.
int RunItems(int items, int threads, ItemFunction item, void* context, Filler filler = {});

}  // namespace engine
