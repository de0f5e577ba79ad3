// The acceleration phase eight bodies to a register.  This file alone is
// built for AVX-512F (never with fused multiply-add: every product and sum
// must round on its own, as in the plain step); the caller takes it only
// where the processor and the operating system have AVX-512.
#include <immintrin.h>

#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/acceleration_lanes.h"

namespace engine {

namespace {

struct Avx512Lanes {
  static constexpr int kWidth = 8;
  using Doubles = __m512d;
  using Singles = __m256;

  static Doubles Zero() { return _mm512_setzero_pd(); }
  static Doubles Set(double v) { return _mm512_set1_pd(v); }
  static Singles SetSingles(float v) { return _mm256_set1_ps(v); }
  static Doubles Load(const double* p) { return _mm512_load_pd(p); }
  static Singles LoadSingles(const float* p) { return _mm256_load_ps(p); }
  static void Store(double* p, Doubles v) { _mm512_store_pd(p, v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm512_add_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm512_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm512_div_pd(a, b); }
  static Doubles Sqrt(Doubles a) { return _mm512_sqrt_pd(a); }
  static Doubles Difference(Singles a, Singles b) { return _mm512_cvtps_pd(_mm256_sub_ps(a, b)); }
  // The value stored into a single-precision variable and read back.
  static Doubles RoundToSingle(Doubles v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); }
  static int ZeroLanes(Doubles v) { return _mm512_cmp_pd_mask(v, Zero(), _CMP_EQ_OQ); }
  static int EqualLanes(Doubles a, Doubles b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static Doubles MinusZeroWhere(Doubles v, int lanes) {
    return _mm512_mask_blend_pd(static_cast<__mmask8>(lanes), v, _mm512_set1_pd(-0.0));
  }
};

}  // namespace

void Avx512Accelerations(SystemModel& m, const KernelInput& in, PairPotential* potential, int first, int last) {
  static_assert(kAvx512Block % Avx512Lanes::kWidth == 0);
  BlockAccelerations<Avx512Lanes, kAvx512Block / Avx512Lanes::kWidth, 6>(m, in, potential, first, last);
}

}  // namespace engine
