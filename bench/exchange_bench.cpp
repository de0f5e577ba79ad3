// The exchange of one cycle of talmorex-mpi on its own: the agreement on
// the cycle's verdict and the gathering of every block's new positions,
// for N bodies in three dimensions.  Every exchange starts together on all
// processes and lasts until the slowest has it.  Beside it, in turn with
// it, the same bytes gathered by the blocking MPI_Allgatherv and by the
// non-blocking MPI_Iallgatherv waited for as every exchange of the engine
// is (against its deadline), without the packing: what the deadline costs.
// Minimum and median over the repetitions, in microseconds, one line each:
// the cycle's exchange, the blocking gathering, the awaited one.
//
//   mpirun -n K exchange_bench BODIES REPETITIONS
#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/distributed/distributed_run.h"
#include "engine/distributed/exchange_deadline.h"

namespace {

struct Contender {
  const char* Name;
  void (*Run)(engine::Engine& e, engine::Distribution& d);
  std::vector<double> Seconds;
};

void CycleExchange(engine::Engine& e, engine::Distribution& d) {
  engine::ExchangeCycle(e.Model, d, engine::kCycleGoesOn);
}

void Blocking(engine::Engine&, engine::Distribution& d) {
  MPI_Allgatherv(MPI_IN_PLACE, 0, MPI_DATATYPE_NULL, d.Exchange.data(), d.ExchangeCounts.data(),
                 d.ExchangeStarts.data(), MPI_BYTE, d.Job);
}

void Awaited(engine::Engine&, engine::Distribution& d) {
  MPI_Request request = MPI_REQUEST_NULL;
  MPI_Iallgatherv(MPI_IN_PLACE, 0, MPI_DATATYPE_NULL, d.Exchange.data(), d.ExchangeCounts.data(),
                  d.ExchangeStarts.data(), MPI_BYTE, d.Job, &request);
  engine::AwaitExchange(d, request, engine::ExchangePoint{"the bench's gathering"});
}

}  // namespace

int main(int argc, char** argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  engine::Distribution d;
  engine::JoinJob(d);
  if (argc < 3) {
    if (d.Rank == 0) std::fputs("usage: exchange_bench BODIES REPETITIONS\n", stderr);
    MPI_Finalize();
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int repetitions = std::max(1, std::atoi(argv[2]));
  auto e = std::make_unique<engine::Engine>();
  e->Model.Environment.NumBodys = static_cast<std::int16_t>(n);
  e->Model.Environment.SpaceDimension = 3;
  e->Model.Environment.CycleCount = repetitions + 3;
  e->Model.BodyTable.assign(n, engine::BodyRecord{});
  for (int i = 0; i < n; ++i) e->Model.BodyTable[i].PositionA[0] = static_cast<float>(i);
  engine::PlanBlocks(e->Model, d);
  Contender contenders[] = {{"the cycle's exchange", CycleExchange, {}},
                            {"MPI_Allgatherv, blocking", Blocking, {}},
                            {"MPI_Iallgatherv, awaited", Awaited, {}}};
  for (int r = -3; r < repetitions; ++r) {  // three to warm the connections up
    for (Contender& c : contenders) {
      MPI_Barrier(d.Job);
      const double start = MPI_Wtime();
      c.Run(*e, d);
      double took = MPI_Wtime() - start;
      MPI_Allreduce(MPI_IN_PLACE, &took, 1, MPI_DOUBLE, MPI_MAX, d.Job);
      if (r >= 0) c.Seconds.push_back(took);
    }
  }
  if (d.Rank == 0) {
    for (Contender& c : contenders) {
      std::sort(c.Seconds.begin(), c.Seconds.end());
      std::printf("%.1f %.1f %s\n", c.Seconds.front() * 1e6, c.Seconds[c.Seconds.size() / 2] * 1e6, c.Name);
    }
  }
  MPI_Finalize();
  return 0;
}
