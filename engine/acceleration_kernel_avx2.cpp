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
  int Index[kAvx2Block];
  int Slot[kAvx2Block];
  alignas(32) double Pending[kAvx2Block];
  __m256d Self[kRegs], Wait[kRegs];
  __m256d X[kRegs], Y[kRegs], Z[kRegs], Mass[kRegs];
  __m256d Receiver[kMaxFields][kRegs];
  __m256d Acc[3][kRegs];
};

void StartBlock(const Engine& e, const KernelInput& in, int first, int last, Block& b) {
  alignas(32) double self[kAvx2Block], x[kAvx2Block], y[kAvx2Block], z[kAvx2Block],
      mass[kAvx2Block], q[kMaxFields][kAvx2Block];
  const int n = in.Count;
  for (int l = 0; l < kAvx2Block; ++l) {
    const int i = first + l;
    const bool live = i < last;
    b.Index[l] = live ? i : -1;
    self[l] = b.Index[l];
    x[l] = live ? in.X[i] : 0.0;
    y[l] = live ? in.Y[i] : 0.0;
    z[l] = live ? in.Z[i] : 0.0;
    mass[l] = live ? in.Mass[i] : 1.0;
    for (int f = 0; f < in.Fields; ++f) q[f][l] = live ? in.Receiver[static_cast<size_t>(f) * n + i] : 0.0;
    b.Slot[l] = live ? e.BodyTable[i].ExclusionStart : 0;
    int pending = live ? n : -1;
    if (b.Slot[l] != 0) pending = NextExclusion(e, b.Slot[l]);
    b.Pending[l] = pending;
  }
  for (int r = 0; r < kRegs; ++r) {
    const int o = r * kLanes;
    b.Self[r] = _mm256_load_pd(self + o);
    b.Wait[r] = _mm256_load_pd(b.Pending + o);
    b.X[r] = _mm256_load_pd(x + o);
    b.Y[r] = _mm256_load_pd(y + o);
    b.Z[r] = _mm256_load_pd(z + o);
    b.Mass[r] = _mm256_load_pd(mass + o);
    for (int f = 0; f < in.Fields; ++f) b.Receiver[f][r] = _mm256_load_pd(q[f] + o);
    for (int k = 0; k < 3; ++k) b.Acc[k][r] = _mm256_setzero_pd();
  }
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

// Lanes whose pending exclusion is j move on to their next entry.
void AdvanceExclusions(const Engine& e, Block& b, __m256d jv) {
  for (int r = 0; r < kRegs; ++r) {
    const int hit = _mm256_movemask_pd(_mm256_cmp_pd(b.Wait[r], jv, _CMP_EQ_OQ));
    if (!hit) continue;
    for (int l = 0; l < kLanes; ++l)
      if (hit >> l & 1) b.Pending[r * kLanes + l] = NextExclusion(e, b.Slot[r * kLanes + l]);
    b.Wait[r] = _mm256_load_pd(b.Pending + r * kLanes);
  }
}

}  // namespace

void Avx2Accelerations(Engine& e, const KernelInput& in, int first, int last) {
  const int n = in.Count;
  const int dims = in.Dimensions;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d minusZero = _mm256_set1_pd(-0.0);
  for (int start = first; start < last; start += kAvx2Block) {
    Block b;
    StartBlock(e, in, start, std::min(last, start + kAvx2Block), b);
    for (int j = 0; j < n; ++j) {
      const __m256d jv = _mm256_set1_pd(j);
      const __m256d jx = _mm256_set1_pd(in.X[j]);
      const __m256d jy = _mm256_set1_pd(in.Y[j]);
      const __m256d jz = _mm256_set1_pd(in.Z[j]);
      __m256d d[3][kRegs], dist[kRegs], rr[kRegs], rrm[kRegs], skip[kRegs];
      for (int r = 0; r < kRegs; ++r) {
        d[0][r] = ToFloat(_mm256_sub_pd(b.X[r], jx));
        d[1][r] = ToFloat(_mm256_sub_pd(b.Y[r], jy));
        d[2][r] = ToFloat(_mm256_sub_pd(b.Z[r], jz));
        __m256d sum = _mm256_add_pd(_mm256_mul_pd(d[0][r], d[0][r]), _mm256_mul_pd(d[1][r], d[1][r]));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(d[2][r], d[2][r]));
        dist[r] = ToFloat(_mm256_sqrt_pd(sum));
        // A skipped lane adds -0.0, which leaves every accumulator as it is.
        skip[r] = _mm256_or_pd(_mm256_cmp_pd(dist[r], zero, _CMP_EQ_OQ),
                               _mm256_or_pd(_mm256_cmp_pd(b.Self[r], jv, _CMP_EQ_OQ),
                                            _mm256_cmp_pd(b.Wait[r], jv, _CMP_EQ_OQ)));
        rr[r] = _mm256_mul_pd(dist[r], dist[r]);
        rrm[r] = _mm256_mul_pd(rr[r], b.Mass[r]);
      }
      for (int f = 0; f < in.Fields; ++f) {
        const size_t at = static_cast<size_t>(f) * n + j;
        const int c = in.Code[at];
        if (c < 0) continue;
        const __m256d actor = _mm256_set1_pd(in.Actor[at]);
        for (int r = 0; r < kRegs; ++r) {
          __m256d law;
          if (c == kLawGrav) law = _mm256_div_pd(actor, rr[r]);
          else if (c == kLawElast) law = SpringLaw(e, b, r, j, f, dist[r], skip[r]);
          else law = _mm256_div_pd(_mm256_mul_pd(actor, b.Receiver[f][r]), rrm[r]);
          const __m256d g = ToFloat(law);
          for (int k = 0; k < dims; ++k) {
            __m256d part = _mm256_div_pd(_mm256_mul_pd(g, d[k][r]), dist[r]);
            part = _mm256_blendv_pd(part, minusZero, skip[r]);
            b.Acc[k][r] = ToFloat(_mm256_add_pd(b.Acc[k][r], part));
          }
        }
      }
      AdvanceExclusions(e, b, jv);
    }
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
