// talmorex-mpi: talmorex on every process of an MPI job.  Process 0 runs
// talmorex's steps and alone writes to standard output and to the movement
// file; the others share the cycles out with it.  Every process ends with
// process 0's exit code, or with exit code 10 when the others stop
// answering (exchange_deadline.h).
#include <mpi.h>

#include "common/long_option.h"
#include "engine/distributed/distributed_run.h"
#include "engine/distributed/exchange_deadline.h"
#include "engine/program_texts.h"
#include "engine/run_sequence.h"

int main(int argc, char** argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  engine::Distribution d;
  engine::JoinJob(d);
  d.ExchangeSeconds = engine::ExchangeSecondsAsked(argc, argv);
  // Fixed storage: nothing is allocated before the steps, whose failures
  // all have their message.
  static engine::Engine e;
  int code = 0;
  // --help and --version run nothing: process 0 answers them, and the
  // others, seeing the same arguments, have no run to follow.
  if (common::AsksForHelpOrVersion(argc, argv)) {
    int answered = 0;
    if (d.Rank == 0) engine::AnswerHelpOrVersion(argc, argv, stdout, answered);
    code = engine::AnnounceCode(d, answered, engine::kRunEnds);
  } else if (d.Rank == 0) {
    code =
        engine::AnnounceCode(d, engine::RunEngine(e, argc, argv, engine::SimulateOnEveryProcess, &d), engine::kRunEnds);
  } else if (common::HasArgument(argc, argv, "--check")) {
    // Process 0 reads alone and runs no cycle: only its code is to come.
    code = engine::AnnounceCode(d, 0, engine::kRunEnds);
  } else {
    if (common::HasArgument(argc, argv, "--quiet")) e.Kernel.Warnings = nullptr;
    code = engine::FollowRun(e, d);
  }
  engine::FinalizeWithin(d, code);
  return code;
}
