// A small pool of threads that live for the whole run, so that a cycle
// hands work to threads already waiting instead of starting new ones.
// Waiting threads sleep: on a machine that is busy with other work they
// give their processor away at once instead of spinning on it.
#pragma once

namespace engine {

using WorkFunction = void (*)(void* context, int worker);

// Calls work(context, w) for every w from 0 to workers-1, worker 0 on the
// calling thread, and returns when all calls have returned.  The pool
// grows to the largest number of workers asked for.
void RunOnWorkers(int workers, WorkFunction work, void* context);

}  // namespace engine
