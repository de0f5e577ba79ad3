// The acceleration phase four bodies to a register.  This file alone is
// built for AVX2 (never with fused multiply-add: every product and sum must
// round on its own, as in the plain step); the caller takes it only where
// the processor has AVX2.
#include <immintrin.h>

#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/acceleration_lanes.h"

namespace engine {

namespace {

struct Avx2Lanes {
  static constexpr int kWidth = 4;
  using Doubles = __m256d;
  using Singles = __m128;

  static Doubles Zero() { return _mm256_setzero_pd(); }
  static Doubles Set(double v) { return _mm256_set1_pd(v); }
  static Singles SetSingles(float v) { return _mm_set1_ps(v); }
  static Doubles Load(const double* p) { return _mm256_load_pd(p); }
  static Singles LoadSingles(const float* p) { return _mm_load_ps(p); }
  static void Store(double* p, Doubles v) { _mm256_store_pd(p, v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
  static Doubles Sqrt(Doubles a) { return _mm256_sqrt_pd(a); }
  static Doubles Difference(Singles a, Singles b) { return _mm256_cvtps_pd(_mm_sub_ps(a, b)); }
  // The value stored into a single-precision variable and read back.
  static Doubles RoundToSingle(Doubles v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }
  static int ZeroLanes(Doubles v) { return _mm256_movemask_pd(_mm256_cmp_pd(v, Zero(), _CMP_EQ_OQ)); }
  static int EqualLanes(Doubles a, Doubles b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ)); }
  static Doubles MinusZeroWhere(Doubles v, int lanes) {
    const __m256i bits = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i chosen = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(lanes), bits), bits);
    return _mm256_blendv_pd(v, _mm256_set1_pd(-0.0), _mm256_castsi256_pd(chosen));
  }
};

}  // namespace

void Avx2Accelerations(SystemModel& m, const KernelInput& in, PairPotential* potential, int first, int last) {
  static_assert(kAvx2Block % Avx2Lanes::kWidth == 0);
  BlockAccelerations<Avx2Lanes, kAvx2Block / Avx2Lanes::kWidth, 4>(m, in, potential, first, last);
}

}  // namespace engine
