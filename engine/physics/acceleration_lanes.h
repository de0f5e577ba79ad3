// The acceleration phase with a block of accelerated bodies across the
// lanes of vector registers, written once for every register width.  The
// file that includes it is built for one instruction set and supplies the
// operations of its registers as a lane type L (see Avx2Lanes and
// Avx512Lanes).  Every function here is a template on L inside an unnamed
// namespace, so no code built for one instruction set can be chosen by the
// linker for a caller built for another (instruction_set_test checks the
// program for that).
//
// This is a vector form of ComputeAccelerations, the reference (in
// integration_step.cpp): the same operations in the same order per body,
// the lanes only doing several bodies at once, and on the cycles that ask
// for it each body's share of the potential energy beside (kEnergy).
// acceleration_kernel_test and the engine fuzzer hold the two equal bit
// for bit.
#pragma once

#include "engine/model/exclusion_walk.h"
#include "engine/model/system_model.h"
#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/laws.h"
#include "engine/physics/pair_potential.h"

namespace engine {
namespace {

// The state of one block of accelerated bodies.  Lanes past the last body
// carry index -1, which no acting body has, and are never stored.
template <class L, int kRegs>
struct LaneBlock {
  static constexpr int kBodies = kRegs * L::kWidth;
  int First;
  int Index[kBodies];
  ExclusionWalk Walk[kBodies];
  ReverseWalk Excluders[kBodies];  // with the energy: the bodies that exclude each lane's
  int NextEvent;                   // the lowest pending entry still ahead of the walks
  typename L::Singles X[kRegs], Y[kRegs], Z[kRegs];
  typename L::Doubles Mass[kRegs];
  typename L::Doubles Receiver[kMaxFields][kRegs];
  typename L::Doubles Acc[kMaxDimensions][kRegs];
  typename L::Doubles LawCode[kMaxFields][kRegs];    // with the energy: each lane's own law,
  std::uint64_t LawKey;                              // every lane's laws (KernelInput), or kMixedLaws
  typename L::Doubles Scaled[kRegs], Direct[kRegs];  // and its share of the potential (pair_potential.h)
};

// The LawKey of a block whose lanes name different laws.
constexpr std::uint64_t kMixedLaws = ~std::uint64_t{0};

// Entries not above the acting body just passed can never match again.
template <bool kEnergy, class L, int kRegs>
void FindNextEvent(const SystemModel& m, LaneBlock<L, kRegs>& b, int passed) {
  b.NextEvent = m.Environment.NumBodys;
  for (int l = 0; l < b.kBodies; ++l) {
    if (b.Walk[l].Pending > passed && b.Walk[l].Pending < b.NextEvent) b.NextEvent = b.Walk[l].Pending;
    if constexpr (kEnergy)
      if (b.Excluders[l].Pending > passed && b.Excluders[l].Pending < b.NextEvent) b.NextEvent = b.Excluders[l].Pending;
  }
}

template <bool kEnergy, class L, int kRegs>
void StartBlock(const SystemModel& m, const KernelInput& in, const PairPotential* potential, int first, int last,
                LaneBlock<L, kRegs>& b) {
  constexpr int kBodies = LaneBlock<L, kRegs>::kBodies;
  alignas(64) double mass[kBodies], q[kMaxFields][kBodies], code[kMaxFields][kBodies];
  alignas(64) float x[kBodies], y[kBodies], z[kBodies];
  const int n = in.Count;
  b.First = first;
  for (int l = 0; l < kBodies; ++l) {
    const int i = first + l;
    const bool live = i < last;
    b.Index[l] = live ? i : -1;
    x[l] = live ? in.X[i] : 0.0f;
    y[l] = live ? in.Y[i] : 0.0f;
    z[l] = live ? in.Z[i] : 0.0f;
    mass[l] = live ? in.Mass[i] : 1.0;
    for (int f = 0; f < in.Fields; ++f) {
      const std::size_t at = static_cast<std::size_t>(f) * n + i;
      q[f][l] = live ? in.Receiver[at] : 0.0;
      code[f][l] = live ? in.LawCode[at] : -1.0;
    }
    b.Walk[l] = live ? StartExclusionWalk(m, i) : ExclusionWalk{0, -1};
    if constexpr (kEnergy) b.Excluders[l] = live ? StartReverseWalk(*potential, i, n) : ReverseWalk{0, 0, -1};
  }
  if constexpr (kEnergy) {
    b.LawKey = in.LawKey[first];
    for (int i = first + 1; i < last; ++i)
      if (in.LawKey[i] != b.LawKey) b.LawKey = kMixedLaws;
  }
  FindNextEvent<kEnergy>(m, b, -1);
  for (int r = 0; r < kRegs; ++r) {
    const int o = r * L::kWidth;
    b.X[r] = L::LoadSingles(x + o);
    b.Y[r] = L::LoadSingles(y + o);
    b.Z[r] = L::LoadSingles(z + o);
    b.Mass[r] = L::Load(mass + o);
    for (int f = 0; f < in.Fields; ++f) b.Receiver[f][r] = L::Load(q[f] + o);
    for (int k = 0; k < kMaxDimensions; ++k) b.Acc[k][r] = L::Zero();
    if constexpr (kEnergy) {
      for (int f = 0; f < in.Fields; ++f) b.LawCode[f][r] = L::Load(code[f] + o);
      b.Scaled[r] = L::Zero();
      b.Direct[r] = L::Zero();
    }
  }
}

// At an acting body that is one of the block's own bodies or some lane's
// pending exclusion: the lanes it must skip, the lanes whose pair with it
// has no potential because it excludes them, and the walks that move on.
template <bool kEnergy, class L, int kRegs>
void ExclusionEvent(const SystemModel& m, const PairPotential* potential, LaneBlock<L, kRegs>& b, int j,
                    int skip[kRegs], int noPair[kRegs]) {
  for (int l = 0; l < b.kBodies; ++l) {
    if (b.Walk[l].Pending == j || b.Index[l] == j) skip[l / L::kWidth] |= 1 << (l % L::kWidth);
    PassActingBody(m, b.Walk[l], j);
    if constexpr (kEnergy) {
      if (b.Excluders[l].Pending == j) noPair[l / L::kWidth] |= 1 << (l % L::kWidth);
      PassExcluder(*potential, b.Excluders[l], j, m.Environment.NumBodys);
    }
  }
  FindNextEvent<kEnergy>(m, b, j);
}

// A law that has no vector form (springs need each lane's own list
// search): the exact scalar law per lane.
template <class L, int kRegs>
typename L::Doubles LaneByLane(const SystemModel& m, const LaneBlock<L, kRegs>& b, int r, int j, int f, LawFunction law,
                               typename L::Doubles dist, int skip) {
  alignas(64) double rl[L::kWidth], g[L::kWidth];
  L::Store(rl, dist);
  for (int l = 0; l < L::kWidth; ++l) {
    const int i = b.Index[r * L::kWidth + l];
    g[l] = (i < 0 || (skip >> l & 1)) ? 0.0 : law(m, i, j, f, static_cast<float>(rl[l]));
  }
  return L::Load(g);
}

// The same for the potential of a law without a vector form, in the lanes
// whose pair counts.
template <class L, int kRegs>
typename L::Doubles PotentialLaneByLane(const SystemModel& m, const LaneBlock<L, kRegs>& b, int r, int j, int f,
                                        PotentialFunction potential, typename L::Doubles dist, typename L::Doubles law,
                                        int none) {
  alignas(64) double rl[L::kWidth], gl[L::kWidth], u[L::kWidth];
  L::Store(rl, dist);
  L::Store(gl, law);
  for (int l = 0; l < L::kWidth; ++l) {
    const int i = b.Index[r * L::kWidth + l];
    u[l] = (i < 0 || (none >> l & 1)) ? -0.0 : potential(m, i, j, f, static_cast<float>(rl[l]), gl[l]);
  }
  return L::Load(u);
}

// What the pairs of one block with a group of P acting bodies j0 ..
// j0+P-1 carry from one stage to the next.
template <class L, int kRegs, int P>
struct PairGroup {
  int J0;
  typename L::Doubles D[P][kMaxDimensions][kRegs], Dist[P][kRegs], G[P][kMaxFields][kRegs];
  int Skip[P][kRegs];
  std::int8_t Form[P][kMaxFields];
  int NoPair[P][kRegs];  // lanes whose pair with j has no potential, whatever their laws
  bool Clear[P];         // every lane's pair with j has one: the same laws, nothing skipped
};

// A group goes through three stages: its distances, then its laws, then
// its sums in ascending j and field order.  The long chain of one pair
// (square root, the law's division, the component divisions) would leave
// the divide unit waiting, so the stages of neighbouring groups are
// interleaved: the distances of the next group and the laws of the next
// group come around the sums of this one, and every division finds its
// inputs long computed.
template <bool kEnergy, class L, int kRegs, int P, int Dims>
void Distances(const SystemModel& m, const KernelInput& in, const PairPotential* potential, LaneBlock<L, kRegs>& b,
               PairGroup<L, kRegs, P>& g) {
  using D = typename L::Doubles;
#pragma GCC unroll 16
  for (int p = 0; p < P; ++p) {
    const int j = g.J0 + p;
    // A difference of two singles formed in double and stored as a single
    // is the single-precision difference: double's 53 bits are more than
    // twice single's 24 plus two, so the second rounding can never move
    // the first.  A whole register of lanes thus subtracts in singles.
    const typename L::Singles jx = L::SetSingles(in.X[j]), jy = L::SetSingles(in.Y[j]), jz = L::SetSingles(in.Z[j]);
#pragma GCC unroll 4
    for (int r = 0; r < kRegs; ++r) {
      g.D[p][0][r] = L::Difference(b.X[r], jx);
      D sum = L::Mul(g.D[p][0][r], g.D[p][0][r]);
      // A missing component is 0, and adding its square 0 changes no sum.
      if constexpr (Dims > 1) {
        g.D[p][1][r] = L::Difference(b.Y[r], jy);
        sum = L::Add(sum, L::Mul(g.D[p][1][r], g.D[p][1][r]));
      }
      if constexpr (Dims > 2) {
        g.D[p][2][r] = L::Difference(b.Z[r], jz);
        sum = L::Add(sum, L::Mul(g.D[p][2][r], g.D[p][2][r]));
      }
      g.Dist[p][r] = L::RoundToSingle(L::Sqrt(sum));
      g.Skip[p][r] = L::ZeroLanes(g.Dist[p][r]);
      if constexpr (kEnergy) g.NoPair[p][r] = 0;
    }
    if (j == b.NextEvent || static_cast<unsigned>(j - b.First) < static_cast<unsigned>(b.kBodies))
      ExclusionEvent<kEnergy>(m, potential, b, j, g.Skip[p], g.NoPair[p]);
    if constexpr (kEnergy) {
      // Most acting bodies name the block's laws and skip no lane: then
      // every lane's pair counts, and no mask is worked out.
      int marked = 0;
      for (int r = 0; r < kRegs; ++r) {
        g.NoPair[p][r] |= g.Skip[p][r];
        marked |= g.NoPair[p][r];
      }
      g.Clear[p] = marked == 0 && in.LawKey[j] == b.LawKey;
    }
  }
}

// A pair's potential where its lane counts, -0.0 (which adds nothing)
// where it does not.
template <class L>
typename L::Doubles Counted(typename L::Doubles potential, int none) {
  return none != 0 ? L::MinusZeroWhere(potential, none) : potential;
}

// The springs' halves of the potential of lanes whose pair with j in field
// f counts (not none), into the block's Direct: out of the way of the
// registers of the laws' own loop, and a sum of its own, so its order is
// kept whatever else is summed meanwhile.
template <class L, int kRegs>
[[gnu::noinline]] void SpringShares(const SystemModel& m, LaneBlock<L, kRegs>& b, int r, int j, int f,
                                    PotentialFunction potential, typename L::Doubles dist, typename L::Doubles law,
                                    int none) {
  b.Direct[r] = L::Add(b.Direct[r], PotentialLaneByLane(m, b, r, j, f, potential, dist, law, none));
}

template <bool kEnergy, class L, int kRegs, int P>
void Laws(const SystemModel& m, const KernelInput& in, LaneBlock<L, kRegs>& b, PairGroup<L, kRegs, P>& g) {
  using D = typename L::Doubles;
  const int n = in.Count;
  constexpr int kAll = (1 << L::kWidth) - 1;
  // The inverse-square laws' shares are summed in registers for the whole
  // group; a lane whose pair does not count adds -0.0.
  D scaled[kRegs];
  if constexpr (kEnergy)
    for (int r = 0; r < kRegs; ++r) scaled[r] = b.Scaled[r];
#pragma GCC unroll 16
  for (int p = 0; p < P; ++p) {
    const int j = g.J0 + p;
    D rr[kRegs], rrm[kRegs];
    int haveRrm = 0;
    for (int r = 0; r < kRegs; ++r) rr[r] = L::Mul(g.Dist[p][r], g.Dist[p][r]);
    for (int f = 0; f < in.Fields; ++f) {
      const std::size_t at = static_cast<std::size_t>(f) * n + j;
      const std::int8_t form = g.Form[p][f] = in.Form[at];
      if (form == kNoLaw) continue;
      const D actor = L::Set(in.Actor[at]);
      // The lanes whose pair with j counts: where both bodies name this law
      // and nothing is skipped; every lane for the most of the acting
      // bodies (Clear), with no mask to work out.
      int none[kRegs] = {};
      if constexpr (kEnergy)
        if (!g.Clear[p]) {
          const D code = L::Set(in.LawCode[at]);
          for (int r = 0; r < kRegs; ++r) none[r] = g.NoPair[p][r] | (~L::EqualLanes(b.LawCode[f][r], code) & kAll);
        }
      switch (static_cast<LaneForm>(form)) {
        case LaneForm::kActorOverSquare:
          for (int r = 0; r < kRegs; ++r) {
            const D law = L::Div(actor, rr[r]);
            g.G[p][f][r] = L::RoundToSingle(law);
            if constexpr (kEnergy) scaled[r] = L::Add(scaled[r], Counted<L>(L::Mul(law, g.Dist[p][r]), none[r]));
          }
          break;
        case LaneForm::kActorByReceiverOverSquareMass:
          if (!haveRrm) {
            for (int r = 0; r < kRegs; ++r) rrm[r] = L::Mul(rr[r], b.Mass[r]);
            haveRrm = 1;
          }
          for (int r = 0; r < kRegs; ++r) {
            const D law = L::Div(L::Mul(actor, b.Receiver[f][r]), rrm[r]);
            g.G[p][f][r] = L::RoundToSingle(law);
            if constexpr (kEnergy) scaled[r] = L::Add(scaled[r], Counted<L>(L::Mul(law, g.Dist[p][r]), none[r]));
          }
          break;
        default:
          for (int r = 0; r < kRegs; ++r) {
            const D law = LaneByLane(m, b, r, j, f, in.Law[at], g.Dist[p][r], g.Skip[p][r]);
            g.G[p][f][r] = L::RoundToSingle(law);
            if constexpr (kEnergy) SpringShares(m, b, r, j, f, in.Potential[at], g.Dist[p][r], law, none[r]);
          }
          break;
      }
    }
  }
  if constexpr (kEnergy)
    for (int r = 0; r < kRegs; ++r) b.Scaled[r] = scaled[r];
}

template <class L, int kRegs, int P, int Dims>
void Sums(const KernelInput& in, LaneBlock<L, kRegs>& b, const PairGroup<L, kRegs, P>& g) {
  using D = typename L::Doubles;
  // The sums stay in registers for the whole group: held in the block, each
  // would go to memory and back between two of its additions, since the
  // compiler cannot tell the block from the group.
  D acc[Dims][kRegs];
  for (int k = 0; k < Dims; ++k)
    for (int r = 0; r < kRegs; ++r) acc[k][r] = b.Acc[k][r];
#pragma GCC unroll 16
  for (int p = 0; p < P; ++p) {
    for (int f = 0; f < in.Fields; ++f) {
      if (g.Form[p][f] == kNoLaw) continue;
#pragma GCC unroll 4
      for (int r = 0; r < kRegs; ++r) {
#pragma GCC unroll 3
        for (int k = 0; k < Dims; ++k) {
          D part = L::Div(L::Mul(g.G[p][f][r], g.D[p][k][r]), g.Dist[p][r]);
          // A skipped lane adds -0.0, which leaves its sum as it is.
          if (g.Skip[p][r]) part = L::MinusZeroWhere(part, g.Skip[p][r]);
          acc[k][r] = L::RoundToSingle(L::Add(acc[k][r], part));
        }
      }
    }
  }
  for (int k = 0; k < Dims; ++k)
    for (int r = 0; r < kRegs; ++r) b.Acc[k][r] = acc[k][r];
}

template <bool kEnergy, class L, int kRegs, int kGroup, int Dims>
void AllPairs(const SystemModel& m, const KernelInput& in, const PairPotential* potential, LaneBlock<L, kRegs>& b) {
  const int groups = in.Count / kGroup;
  if (groups > 0) {
    PairGroup<L, kRegs, kGroup> stage[2];
    stage[0].J0 = 0;
    Distances<kEnergy, L, kRegs, kGroup, Dims>(m, in, potential, b, stage[0]);
    Laws<kEnergy>(m, in, b, stage[0]);
    for (int k = 1; k < groups; ++k) {
      PairGroup<L, kRegs, kGroup>& next = stage[k & 1];
      next.J0 = k * kGroup;
      Distances<kEnergy, L, kRegs, kGroup, Dims>(m, in, potential, b, next);
      Sums<L, kRegs, kGroup, Dims>(in, b, stage[(k - 1) & 1]);
      Laws<kEnergy>(m, in, b, next);
    }
    Sums<L, kRegs, kGroup, Dims>(in, b, stage[(groups - 1) & 1]);
  }
  for (int j = groups * kGroup; j < in.Count; ++j) {
    PairGroup<L, kRegs, 1> one;
    one.J0 = j;
    Distances<kEnergy, L, kRegs, 1, Dims>(m, in, potential, b, one);
    Laws<kEnergy>(m, in, b, one);
    Sums<L, kRegs, 1, Dims>(in, b, one);
  }
}

// Phase 1 for bodies first .. last-1, kRegs registers of bodies at a time,
// acting bodies kGroup at a time.
template <bool kEnergy, class L, int kRegs, int kGroup>
void LaneAccelerations(SystemModel& m, const KernelInput& in, PairPotential* potential, int first, int last) {
  using Block = LaneBlock<L, kRegs>;
  const int dims = in.Dimensions;
  for (int start = first; start < last; start += Block::kBodies) {
    Block b;
    StartBlock<kEnergy>(m, in, potential, start, last < start + Block::kBodies ? last : start + Block::kBodies, b);
    if (dims == 1)
      AllPairs<kEnergy, L, kRegs, kGroup, 1>(m, in, potential, b);
    else if (dims == 2)
      AllPairs<kEnergy, L, kRegs, kGroup, 2>(m, in, potential, b);
    else
      AllPairs<kEnergy, L, kRegs, kGroup, 3>(m, in, potential, b);
    for (int r = 0; r < kRegs; ++r) {
      alignas(64) double acc[kMaxDimensions][L::kWidth], scaled[L::kWidth], direct[L::kWidth];
      for (int k = 0; k < kMaxDimensions; ++k) L::Store(acc[k], b.Acc[k][r]);
      if constexpr (kEnergy) {
        L::Store(scaled, b.Scaled[r]);
        L::Store(direct, b.Direct[r]);
      }
      for (int l = 0; l < L::kWidth; ++l) {
        const int i = b.Index[r * L::kWidth + l];
        if (i < 0) continue;
        for (int k = 0; k < dims; ++k) m.BodyTable[i].Acceleration[k] = static_cast<float>(acc[k][l]);
        if constexpr (kEnergy)
          potential->Share[i] = (static_cast<double>(m.BodyTable[i].FieldParam[0]) * scaled[l] + direct[l]) / 2;
      }
    }
  }
}

// Phase 1 for bodies first .. last-1 on a path whose block is kRegs
// registers, with each body's share of the potential when potential is
// given.  Half a block (see ShareBlocks) fills one register: kRegs of
// them, the others all past the range, would cost as much as a whole block.
template <class L, int kRegs, int kGroup>
void BlockAccelerations(SystemModel& m, const KernelInput& in, PairPotential* potential, int first, int last) {
  const bool half = last - first <= L::kWidth;
  if (potential != nullptr) {
    if (half)
      LaneAccelerations<true, L, 1, kGroup>(m, in, potential, first, last);
    else
      LaneAccelerations<true, L, kRegs, kGroup>(m, in, potential, first, last);
  } else if (half) {
    LaneAccelerations<false, L, 1, kGroup>(m, in, potential, first, last);
  } else {
    LaneAccelerations<false, L, kRegs, kGroup>(m, in, potential, first, last);
  }
}

}  // namespace
}  // namespace engine
