// The exchange of one cycle of talmorex-mpi on its own: the agreement on
// the cycle's verdict and the gathering of every block's new positions,
// for N bodies in three dimensions.  Every exchange starts together on all
// processes and lasts until the slowest has it; minimum and median over
// the repetitions, in microseconds.
//
//   mpirun -n K exchange_bench BODIES REPETITIONS
#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/distributed/distributed_run.h"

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
  e->Model.BodyTable.assign(n, engine::BodyRecord{});
  for (int i = 0; i < n; ++i) e->Model.BodyTable[i].PositionA[0] = static_cast<float>(i);
  engine::PlanBlocks(e->Model, d);
  std::vector<double> seconds;
  for (int r = -3; r < repetitions; ++r) {  // three to warm the connections up
    MPI_Barrier(d.Job);
    const double start = MPI_Wtime();
    engine::ExchangeCycle(e->Model, d, engine::kCycleGoesOn);
    double took = MPI_Wtime() - start;
    MPI_Allreduce(MPI_IN_PLACE, &took, 1, MPI_DOUBLE, MPI_MAX, d.Job);
    if (r >= 0) seconds.push_back(took);
  }
  if (d.Rank == 0) {
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.1f %.1f\n", seconds.front() * 1e6, seconds[seconds.size() / 2] * 1e6);
  }
  MPI_Finalize();
  return 0;
}
