// A pool of threads that live for the whole run, so that a cycle hands
// work to threads already waiting instead of starting new ones.  A round
// is handed out by one store that the waiting threads see at once: between
// rounds they watch it for a short while, and only then sleep, so that a
// run of short cycles never pays for waking a thread, while a thread left
// without work gives its processor away.
#pragma once

namespace engine {

using WorkFunction = void (*)(void* context, int worker);

// The most workers one round can have.
constexpr int kMaxWorkers = 4096;

// Starts threads until the pool can run wanted workers (the caller is
// worker 0).  Returns how many it can run: wanted, or fewer (down to 1,
// the caller alone) when the system refuses to start more threads.
int StartWorkers(int wanted);

// Calls work(context, w) for every w from 0 to k-1, worker 0 on the
// calling thread, where k is workers or, when fewer threads could be
// started, as many as there are; returns k once every call has returned.
// The work must not depend on k for its result.
int RunOnWorkers(int workers, WorkFunction work, void* context);

}  // namespace engine
