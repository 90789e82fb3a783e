/*
 * Decides from CPUID which field multiplication form may run; the answer is computed on the first
 * call and kept in a function-local static that later calls and the availability check share.
 */
#include "stbsign/math/field/pfmul.hpp"

#if defined(QEL_STBSIGN_HAVE_MULX_ADX)
#include <cpuid.h>
#endif

namespace qel::stbsign {

namespace {

bool cpu_has_mulx_adx() {
#if defined(QEL_STBSIGN_HAVE_MULX_ADX)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Zero means the processor has no leaf 7.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kBmi2 = 1u << 8, kAdx = 1u << 19;  // leaf 7, EBX
  return (ebx & kBmi2) != 0 && (ebx & kAdx) != 0;
#else
  return false;
#endif
}

}  // namespace

MulPath mul_path_of_cpu() {
  static const MulPath path = cpu_has_mulx_adx() ? MulPath::adx : MulPath::portable;
  return path;
}

bool mul_path_available(MulPath path) {
  return path == MulPath::portable || mul_path_of_cpu() == MulPath::adx;
}

}  // namespace qel::stbsign
