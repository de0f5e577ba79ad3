// The acceleration phase four bodies to a register.  This file alone is
// built for AVX2 (never with fused multiply-add: every product and sum must
// round on its own, as in the plain step); the caller takes it only where
// the processor has AVX2.
#include <immintrin.h>

#include <algorithm>

#include "common/integer_conversion.h"
#include "engine/acceleration_kernel.h"
#include "engine/laws.h"

namespace engine {

namespace {

constexpr int kLanes = 4;
constexpr int kRegs = kAvx2Block / kLanes;
constexpr int kSingleRegs = kRegs / 2;
static_assert(kRegs % 2 == 0, "each register of singles fills two of doubles");

// The value stored into a single-precision variable and read back.
inline __m256d ToFloat(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

int NextExclusion(const Engine& e, int& slot) {
  if (slot < 1 || slot >= kListPoolSlots) return e.Environment.NumBodys;
  int p = common::TruncToInt16(e.Pool.Slot[slot]);
  ++slot;
  return p;
}

// The state of one block of accelerated bodies.  Lanes past the last body
// carry index -1, which no acting body has, and are never stored.
struct Block {
  int First;
  int Index[kAvx2Block];
  int Slot[kAvx2Block];
  int Pending[kAvx2Block];
  int NextEvent;  // the lowest pending exclusion still ahead of the walk
  __m256d Self[kRegs];
  __m256 X[kSingleRegs], Y[kSingleRegs], Z[kSingleRegs];
  __m256d Mass[kRegs];
  __m256d Receiver[kMaxFields][kRegs];
  __m256d Acc[3][kRegs];
};

// Entries not above the acting body just passed can never match again.
void FindNextEvent(const Engine& e, Block& b, int passed) {
  b.NextEvent = e.Environment.NumBodys;
  for (int l = 0; l < kAvx2Block; ++l)
    if (b.Pending[l] > passed && b.Pending[l] < b.NextEvent) b.NextEvent = b.Pending[l];
}

void StartBlock(const Engine& e, const KernelInput& in, int first, int last, Block& b) {
  alignas(32) double self[kAvx2Block], mass[kAvx2Block], q[kMaxFields][kAvx2Block];
  alignas(32) float x[kAvx2Block], y[kAvx2Block], z[kAvx2Block];
  const int n = in.Count;
  b.First = first;
  for (int l = 0; l < kAvx2Block; ++l) {
    const int i = first + l;
    const bool live = i < last;
    b.Index[l] = live ? i : -1;
    self[l] = b.Index[l];
    x[l] = live ? in.X[i] : 0.0f;
    y[l] = live ? in.Y[i] : 0.0f;
    z[l] = live ? in.Z[i] : 0.0f;
    mass[l] = live ? in.Mass[i] : 1.0;
    for (int f = 0; f < in.Fields; ++f) q[f][l] = live ? in.Receiver[static_cast<size_t>(f) * n + i] : 0.0;
    b.Slot[l] = live ? e.BodyTable[i].ExclusionStart : 0;
    int pending = live ? n : -1;
    if (b.Slot[l] != 0) pending = NextExclusion(e, b.Slot[l]);
    b.Pending[l] = pending;
  }
  FindNextEvent(e, b, -1);
  for (int h = 0; h < kSingleRegs; ++h) {
    b.X[h] = _mm256_load_ps(x + 8 * h);
    b.Y[h] = _mm256_load_ps(y + 8 * h);
    b.Z[h] = _mm256_load_ps(z + 8 * h);
  }
  for (int r = 0; r < kRegs; ++r) {
    const int o = r * kLanes;
    b.Self[r] = _mm256_load_pd(self + o);
    b.Mass[r] = _mm256_load_pd(mass + o);
    for (int f = 0; f < in.Fields; ++f) b.Receiver[f][r] = _mm256_load_pd(q[f] + o);
    for (int k = 0; k < 3; ++k) b.Acc[k][r] = _mm256_setzero_pd();
  }
}

// At an acting body that is one of the block's own bodies or some lane's
// pending exclusion: the lanes it must skip, and the walks that move on.
void ExclusionEvent(const Engine& e, Block& b, int j, __m256d skip[kRegs]) {
  alignas(32) double excluded[kAvx2Block];
  for (int l = 0; l < kAvx2Block; ++l) {
    const int hit = b.Pending[l] == j;
    excluded[l] = (hit || b.Index[l] == j) ? -1.0 : 0.0;  // all bits set where the sign is
    if (hit) b.Pending[l] = NextExclusion(e, b.Slot[l]);
  }
  FindNextEvent(e, b, j);
  for (int r = 0; r < kRegs; ++r)
    skip[r] = _mm256_or_pd(skip[r], _mm256_cmp_pd(_mm256_load_pd(excluded + r * kLanes), _mm256_setzero_pd(),
                                                  _CMP_NEQ_OQ));
}

// Springs need each lane's own list search: the exact scalar law per lane.
__m256d SpringLaw(const Engine& e, const Block& b, int r, int j, int f, __m256d dist, __m256d skip) {
  alignas(32) double rl[kLanes], g[kLanes];
  _mm256_store_pd(rl, dist);
  const int skipped = _mm256_movemask_pd(skip);
  for (int l = 0; l < kLanes; ++l) {
    const int i = b.Index[r * kLanes + l];
    g[l] = (i < 0 || (skipped >> l & 1)) ? 0.0 : LawElast(e, i, j, f, static_cast<float>(rl[l]));
  }
  return _mm256_load_pd(g);
}

// The pairs of one block with a group of acting bodies j0 .. j0+P-1, in
// three stages so that the long chain of one pair (square root, then the
// law's division, then the component divisions) overlaps the chains of
// the others and the divide unit never waits: first every distance of the
// group, then every law, then the sums in ascending j and field order.
template <int P, int Dims>
void PairGroup(const Engine& e, const KernelInput& in, Block& b, int j0) {
  const int n = in.Count;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d minusZero = _mm256_set1_pd(-0.0);
  __m256d d[P][3][kRegs], dist[P][kRegs], skip[P][kRegs], g[P][kMaxFields][kRegs];
  int code[P][kMaxFields];

#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
    const int j = j0 + p;
    // A difference of two singles formed in double and stored as a single
    // is the single-precision difference: double's 53 bits are more than
    // twice single's 24 plus two, so the second rounding can never move
    // the first.  Eight lanes thus subtract in one instruction.
    const __m256 jx = _mm256_set1_ps(in.X[j]), jy = _mm256_set1_ps(in.Y[j]), jz = _mm256_set1_ps(in.Z[j]);
#pragma GCC unroll 4
    for (int h = 0; h < kSingleRegs; ++h) {
      const __m256 dx = _mm256_sub_ps(b.X[h], jx);
      const __m256 dy = _mm256_sub_ps(b.Y[h], jy);
      const __m256 dz = _mm256_sub_ps(b.Z[h], jz);
      d[p][0][2 * h] = _mm256_cvtps_pd(_mm256_castps256_ps128(dx));
      d[p][0][2 * h + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(dx, 1));
      d[p][1][2 * h] = _mm256_cvtps_pd(_mm256_castps256_ps128(dy));
      d[p][1][2 * h + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(dy, 1));
      d[p][2][2 * h] = _mm256_cvtps_pd(_mm256_castps256_ps128(dz));
      d[p][2][2 * h + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(dz, 1));
    }
    for (int r = 0; r < kRegs; ++r) {
      __m256d sum = _mm256_add_pd(_mm256_mul_pd(d[p][0][r], d[p][0][r]), _mm256_mul_pd(d[p][1][r], d[p][1][r]));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(d[p][2][r], d[p][2][r]));
      dist[p][r] = ToFloat(_mm256_sqrt_pd(sum));
      skip[p][r] = _mm256_cmp_pd(dist[p][r], zero, _CMP_EQ_OQ);
    }
    if (j == b.NextEvent || static_cast<unsigned>(j - b.First) < kAvx2Block) ExclusionEvent(e, b, j, skip[p]);
  }

#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
    const int j = j0 + p;
    __m256d rr[kRegs], rrm[kRegs];
    int haveRrm = 0;
    for (int r = 0; r < kRegs; ++r) rr[r] = _mm256_mul_pd(dist[p][r], dist[p][r]);
    for (int f = 0; f < in.Fields; ++f) {
      const size_t at = static_cast<size_t>(f) * n + j;
      const int c = code[p][f] = in.Code[at];
      if (c < 0) continue;
      const __m256d actor = _mm256_set1_pd(in.Actor[at]);
      if (c != kLawGrav && c != kLawElast && !haveRrm) {
        for (int r = 0; r < kRegs; ++r) rrm[r] = _mm256_mul_pd(rr[r], b.Mass[r]);
        haveRrm = 1;
      }
      for (int r = 0; r < kRegs; ++r) {
        __m256d law;
        if (c == kLawGrav) law = _mm256_div_pd(actor, rr[r]);
        else if (c == kLawElast) law = SpringLaw(e, b, r, j, f, dist[p][r], skip[p][r]);
        else law = _mm256_div_pd(_mm256_mul_pd(actor, b.Receiver[f][r]), rrm[r]);
        g[p][f][r] = ToFloat(law);
      }
    }
  }

#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
    __m256d anySkip = skip[p][0];
    for (int r = 1; r < kRegs; ++r) anySkip = _mm256_or_pd(anySkip, skip[p][r]);
    const int skipping = _mm256_movemask_pd(anySkip);
    for (int f = 0; f < in.Fields; ++f) {
      if (code[p][f] < 0) continue;
#pragma GCC unroll 4
      for (int r = 0; r < kRegs; ++r)
#pragma GCC unroll 3
        for (int k = 0; k < Dims; ++k) {
          __m256d part = _mm256_div_pd(_mm256_mul_pd(g[p][f][r], d[p][k][r]), dist[p][r]);
          // A skipped lane adds -0.0, which leaves its accumulator as it is.
          if (skipping) part = _mm256_blendv_pd(part, minusZero, skip[p][r]);
          b.Acc[k][r] = ToFloat(_mm256_add_pd(b.Acc[k][r], part));
        }
    }
  }
}

constexpr int kGroup = 4;

template <int Dims>
void AllPairs(const Engine& e, const KernelInput& in, Block& b) {
  int j = 0;
  for (; j + kGroup <= in.Count; j += kGroup) PairGroup<kGroup, Dims>(e, in, b, j);
  for (; j < in.Count; ++j) PairGroup<1, Dims>(e, in, b, j);
}

}  // namespace

void Avx2Accelerations(Engine& e, const KernelInput& in, int first, int last) {
  const int dims = in.Dimensions;
  for (int start = first; start < last; start += kAvx2Block) {
    Block b;
    StartBlock(e, in, start, std::min(last, start + kAvx2Block), b);
    if (dims == 1) AllPairs<1>(e, in, b);
    else if (dims == 2) AllPairs<2>(e, in, b);
    else AllPairs<3>(e, in, b);
    for (int r = 0; r < kRegs; ++r) {
      alignas(32) double acc[3][kLanes];
      for (int k = 0; k < 3; ++k) _mm256_store_pd(acc[k], b.Acc[k][r]);
      for (int l = 0; l < kLanes; ++l) {
        const int i = b.Index[r * kLanes + l];
        if (i < 0) continue;
        for (int k = 0; k < dims; ++k) e.BodyTable[i].Acceleration[k] = static_cast<float>(acc[k][l]);
      }
    }
  }
}

}  // namespace engine
