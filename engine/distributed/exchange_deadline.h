// How long a process of the job waits for the others, and how the job
// ends when one waits longer.  Every exchange is a non-blocking collective
// tested against a deadline on the steady clock: a process that died, was
// stopped or was cut off from the network leaves the others waiting at
// the next exchange, and the first of them whose deadline passes writes
// one line on standard error and ends the whole job with
// kNoAnswerExitCode.  MPI_Abort ends the processes it can still reach;
// a watchdog ends the process itself when its abort cannot get through.
#pragma once

#include <mpi.h>

#include "engine/distributed/distributed_run.h"

namespace engine {

// The exit code of a job that an exchange with no answer ended.
constexpr int kNoAnswerExitCode = 10;

// How long the abort of a process past its deadline may take before the
// process ends itself.
constexpr double kAbortSeconds = 2;

// The deadline the command line asks for (--exchange-timeout=SECONDS, the
// last one that is a proper time), or talmorex's default: read by every
// process before it waits for the first, which alone refuses a bad value.
double ExchangeSecondsAsked(int argc, const char* const* argv);

// Where a process waits, as its line names it: an exchange of the run
// (Cycle < 0), or the cycle whose exchange it is.
struct ExchangePoint {
  const char* What = nullptr;
  long long Cycle = -1;
};

// Returns once request is complete.  A request that is not completes
// without a pause for a millisecond or so (the time of an exchange on a
// network), with yields for some more, and then with short sleeps; once
// d.ExchangeSeconds have passed the job ends (this never returns).
void AwaitExchange(const Distribution& d, MPI_Request& request, ExchangePoint at);

// The line on standard error, the temporary files removed, the watchdog
// started and the job aborted with kNoAnswerExitCode.
[[noreturn]] void EndJobWithoutAnswer(const Distribution& d, ExchangePoint at);

// MPI_Finalize, which waits for the other processes too: a process that
// is still in it when d.ExchangeSeconds have passed ends with code.
void FinalizeWithin(const Distribution& d, int code);

}  // namespace engine
