/*
 * Hands process 0's model to the whole job before the first cycle. ShareModel broadcasts the
 * settings, lets the other processes size their body tables from them, has all agree that memory
 * sufficed, and only then sends the table and the list pool. Each collective is started without
 * blocking and finished in AwaitExchange, so the deadline covers it. Every process must make these
 * calls in the same order.
 */
#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/distributed/distributed_run.h"
#include "engine/distributed/exchange_deadline.h"

namespace engine {

namespace {

// Everything of the model but the body table and the list pool, copied as
// bytes: the processes run the same program on the same machine type.
struct SharedSettings {
  // ShareModel fills these fields by position, so their order must match its initializer.
  EngineEnvironment Environment;
  std::int16_t ListFill;
  std::int16_t CurrentBuffer;
  std::int16_t FirstStep;
  int Threads;
  FrameSelection Frames;
  FollowedRun Run;
  double ExchangeSeconds;
};
static_assert(std::is_trivially_copyable_v<SharedSettings>, "the settings travel as bytes");
static_assert(std::is_trivially_copyable_v<BodyRecord>, "the body table travels as bytes");

}  // namespace

void JoinJob(Distribution& d) {
  MPI_Comm_rank(d.Job, &d.Rank);
  MPI_Comm_size(d.Job, &d.Processes);
}

namespace {

constexpr ExchangePoint kSharing{"the sharing of the model"};

void Broadcast(const Distribution& d, void* data, int count, MPI_Datatype type, ExchangePoint at) {
  MPI_Request request = MPI_REQUEST_NULL;
  MPI_Ibcast(data, count, type, 0, d.Job, &request);
  AwaitExchange(d, request, at);
}

}  // namespace

int AnnounceCode(const Distribution& d, int code, const char* when) {
  // The parameter is the buffer: process 0 sends its value, and elsewhere the argument is
  // overwritten.
  Broadcast(d, &code, 1, MPI_INT, ExchangePoint{when});
  return code;
}

int ShareModel(SystemModel& m, KernelState& k, FrameSelection& frames, FollowedRun& run, Distribution& d) {
  SharedSettings settings{m.Environment, m.Pool.ListFill,  m.CurrentBuffer, m.FirstStep, k.ThreadsAsked, frames,
                          run,           d.ExchangeSeconds};
  Broadcast(d, &settings, sizeof settings, MPI_BYTE, kSharing);
  d.ExchangeSeconds = settings.ExchangeSeconds;
  int refused = 0;
  try {
    if (d.Rank != 0) {
      m.Environment = settings.Environment;
      m.Pool.ListFill = settings.ListFill;
      m.CurrentBuffer = settings.CurrentBuffer;
      m.FirstStep = settings.FirstStep;
      k.ThreadsAsked = settings.Threads;
      frames = settings.Frames;
      run = settings.Run;
      // The table needs its full size before the broadcast writes into it; a negative count gives
      // an empty one.
      m.BodyTable.assign(static_cast<std::size_t>(std::max<int>(0, m.Environment.NumBodys)), BodyRecord{});
    }
    PlanBlocks(m, d);
  } catch (const std::bad_alloc&) {
    // Returning here would leave the others waiting at the reduction below.
    refused = 1;
  }
  MPI_Request agreement = MPI_REQUEST_NULL;
  // The maximum spreads one refusal: 0, 1, 0 becomes 1 everywhere, so all leave together.
  MPI_Iallreduce(MPI_IN_PLACE, &refused, 1, MPI_INT, MPI_MAX, d.Job, &agreement);
  AwaitExchange(d, agreement, kSharing);
  if (refused) return 1;
  // The cycles a checkpoint had done count as agreed.
  if (run.ResumeCycle > 0) d.CyclesAgreed = run.ResumeCycle;
  const int tableBytes = static_cast<int>(m.BodyTable.size() * sizeof(BodyRecord));
  Broadcast(d, m.BodyTable.data(), tableBytes, MPI_BYTE, kSharing);
  Broadcast(d, m.Pool.Slot, kListPoolSlots, MPI_FLOAT, kSharing);
  return 0;
}

}  // namespace engine
