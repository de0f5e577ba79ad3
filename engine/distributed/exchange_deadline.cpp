#include "engine/distributed/exchange_deadline.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "common/atomic_output.h"
#include "common/long_option.h"
#include "engine/command_line.h"
#include "engine/program_texts.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// An exchange that is not over after this long waits on the network or on
// a slower process: the core is given away, first by yielding, then by
// sleeping a little between tests (far less than the round trips a wait
// that long is made of).
constexpr auto kSpinning = std::chrono::milliseconds(1);
constexpr auto kYielding = std::chrono::milliseconds(10);
constexpr auto kPause = std::chrono::microseconds(100);

Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Ends the process with code after seconds, whatever its main thread is
// doing.
void StartWatchdog(double seconds, int code) {
  std::thread([seconds, code] {
    std::this_thread::sleep_for(Seconds(seconds));
    _exit(code);
  }).detach();
}

}  // namespace

double ExchangeSecondsAsked(int argc, const char* const* argv) {
  double seconds = EngineOptions{}.ExchangeSeconds;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg.substr(0, 2) != "--") continue;
    const common::LongOption option = common::SplitLongOption(arg);
    // "--exchange-timeout=S" or "--exchange-timeout S", as the command line takes it.
    const std::string_view value = option.HasValue || a + 1 >= argc ? option.Value : std::string_view(argv[a + 1]);
    double asked = 0;
    if (option.Name == "exchange-timeout" && common::ReadSeconds(value, asked)) seconds = asked;
  }
  return seconds;
}

void AwaitExchange(const Distribution& d, MPI_Request& request, ExchangePoint at) {
  int done = 0;
  MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  if (done) return;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + Seconds(d.ExchangeSeconds);
  for (;;) {
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) EndJobWithoutAnswer(d, at);
    if (now - start < kSpinning) continue;
    if (now - start < kYielding) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(kPause);
    }
  }
}

void EndJobWithoutAnswer(const Distribution& d, ExchangePoint at) {
  // First, so that nothing below can keep the process alive.
  StartWatchdog(kAbortSeconds, kNoAnswerExitCode);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::fflush(stdout);
  char where[96];
  if (at.Cycle >= 0) {
    std::snprintf(where, sizeof where, "the exchange of cycle %lld", at.Cycle);
  } else {
    std::snprintf(where, sizeof where, "%s", at.What);
  }
  std::fprintf(stderr, "%s: process %d of %d (%s) had no answer within %g s at %s; the job ends with exit code %d\n",
               kProgramName, d.Rank, d.Processes, host, d.ExchangeSeconds, where, kNoAnswerExitCode);
  std::fflush(stderr);
  // The outputs of process 0 go as a signal would take them: the old files
  // stay under their names, and a checkpoint's partial files where it
  // counts on them.
  common::RemoveTemporaryFiles();
  MPI_Abort(d.Job, kNoAnswerExitCode);
  _exit(kNoAnswerExitCode);
}

void FinalizeWithin(const Distribution& d, int code) {
  StartWatchdog(d.ExchangeSeconds, code);
  MPI_Finalize();
}

}  // namespace engine
