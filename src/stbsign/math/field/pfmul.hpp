// The two forms of the field multiplication and squaring modulo p = 2^256 - 189
// that the fast point layer is built on.
//
// Both take any operands below 2^256 and return a value below 2^256 congruent
// to the product modulo p, not necessarily below p (lazy reduction: the point
// formulas multiply such values again, and only comparisons and the final
// result need the value in [0, p)).
// - MulPortable: plain C++, 128-bit product scanning; every processor.
// - MulAdx: x86-64 inline assembly with mulx (BMI2) and adcx/adox (ADX), two
//   carry chains at once. Only called where the processor has both, which
//   mul_path_of_cpu() finds once from CPUID; nothing is assumed at compile time
//   (the assembler accepts the instructions whatever the target options).
#pragma once

#include <cstdint>

#include "stbsign/math/field/pfelem.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QEL_STBSIGN_HAVE_MULX_ADX 1
#endif

namespace qel::stbsign {

enum class MulPath { portable, adx };

// The fastest form this processor runs, found once per process.
MulPath mul_path_of_cpu();
// Whether this processor (and this build) can run the form.
bool mul_path_available(MulPath path);

struct MulPortable {
  [[gnu::always_inline]] static U256 mul(const U256& a, const U256& b) {
    return field_detail::reduce_wide_lazy(u256_mul_wide(a, b).limb);
  }
  [[gnu::always_inline]] static U256 sqr(const U256& a) { return field_detail::reduce_wide_lazy(field_detail::sqr_wide(a)); }
};

#if defined(QEL_STBSIGN_HAVE_MULX_ADX)

struct MulAdx {
  [[gnu::always_inline]] static U256 mul(const U256& x, const U256& y) {
    // Operand scanning, one row per limb of y: the low halves of a row go up
    // the OF chain (adox), the high halves up the CF chain (adcx). The five
    // registers r0..r4 rotate over the running limbs; the three lowest final
    // limbs wait in o0..o2. Then the high half is folded in with 2^256 = 189.
    // The operands are read through one pointer each, which the memory clobber
    // declares: a memory operand per limb wants more base registers than
    // unoptimised or sanitizer builds have left.
    std::uint64_t r0, r1, r2, r3, r4, lo, hi, z, o0, o1, o2;
    __asm__(
        // row 0: t0..t4 in r0..r4
        "movq 0(%[b]), %%rdx\n\t"
        "mulxq 0(%[a]), %[r0], %[r1]\n\t"
        "mulxq 8(%[a]), %[lo], %[r2]\n\t"
        "addq %[lo], %[r1]\n\t"
        "mulxq 16(%[a]), %[lo], %[r3]\n\t"
        "adcq %[lo], %[r2]\n\t"
        "mulxq 24(%[a]), %[lo], %[r4]\n\t"
        "adcq %[lo], %[r3]\n\t"
        "adcq $0, %[r4]\n\t"
        "movq %[r0], %[o0]\n\t"
        // row 1: t1..t4 in r1..r4, t5 into r0
        "movq 8(%[b]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r1]\n\t"
        "adcxq %[hi], %[r2]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r2]\n\t"
        "adcxq %[hi], %[r3]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r3]\n\t"
        "adcxq %[hi], %[r4]\n\t"
        "mulxq 24(%[a]), %[lo], %[r0]\n\t"
        "adoxq %[lo], %[r4]\n\t"
        "adcxq %[z], %[r0]\n\t"
        "adoxq %[z], %[r0]\n\t"
        "movq %[r1], %[o1]\n\t"
        // row 2: t2..t5 in r2, r3, r4, r0, t6 into r1
        "movq 16(%[b]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r2]\n\t"
        "adcxq %[hi], %[r3]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r3]\n\t"
        "adcxq %[hi], %[r4]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r4]\n\t"
        "adcxq %[hi], %[r0]\n\t"
        "mulxq 24(%[a]), %[lo], %[r1]\n\t"
        "adoxq %[lo], %[r0]\n\t"
        "adcxq %[z], %[r1]\n\t"
        "adoxq %[z], %[r1]\n\t"
        "movq %[r2], %[o2]\n\t"
        // row 3: t3..t6 in r3, r4, r0, r1, t7 into r2
        "movq 24(%[b]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r3]\n\t"
        "adcxq %[hi], %[r4]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r4]\n\t"
        "adcxq %[hi], %[r0]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[r0]\n\t"
        "adcxq %[hi], %[r1]\n\t"
        "mulxq 24(%[a]), %[lo], %[r2]\n\t"
        "adoxq %[lo], %[r1]\n\t"
        "adcxq %[z], %[r2]\n\t"
        "adoxq %[z], %[r2]\n\t"
        // fold: (t0, t1, t2, t3) in (o0, o1, o2, r3) plus 189 (t4, t5, t6, t7) in (r4, r0, r1, r2)
        "movl $189, %%edx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq %[r4], %[lo], %[hi]\n\t"
        "adcxq %[lo], %[o0]\n\t"
        "adoxq %[hi], %[o1]\n\t"
        "mulxq %[r0], %[lo], %[hi]\n\t"
        "adcxq %[lo], %[o1]\n\t"
        "adoxq %[hi], %[o2]\n\t"
        "mulxq %[r1], %[lo], %[hi]\n\t"
        "adcxq %[lo], %[o2]\n\t"
        "adoxq %[hi], %[r3]\n\t"
        "mulxq %[r2], %[lo], %[r0]\n\t"
        "adcxq %[lo], %[r3]\n\t"
        "adoxq %[z], %[r0]\n\t"
        "adcxq %[z], %[r0]\n\t"
        // the top limb (below 191) times 189, and 189 once more on a carry out
        "imulq $189, %[r0], %[r0]\n\t"
        "addq %[r0], %[o0]\n\t"
        "adcq $0, %[o1]\n\t"
        "adcq $0, %[o2]\n\t"
        "adcq $0, %[r3]\n\t"
        "sbbq %[r0], %[r0]\n\t"
        "andq $189, %[r0]\n\t"
        "addq %[r0], %[o0]\n\t"
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z), [o0] "=&r"(o0), [o1] "=&r"(o1),
          [o2] "=&r"(o2)
        : [a] "r"(x.limb.data()), [b] "r"(y.limb.data())
        : "rdx", "cc", "memory");
    return U256{{o0, o1, o2, r3}};
  }

  [[gnu::always_inline]] static U256 sqr(const U256& x) {
    // The six cross products once, doubled, plus the four squares; then the
    // same fold as mul.
    std::uint64_t t1, t2, t3, t4, t5, t6, t7, lo, hi, z;
    __asm__(
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq 8(%[a]), %[t1], %[t2]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "addq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcq %[lo], %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 24(%[a]), %[lo], %[t5]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[z], %[t5]\n\t"
        "adoxq %[z], %[t5]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq 24(%[a]), %[lo], %[t6]\n\t"
        "addq %[lo], %[t5]\n\t"
        "adcq $0, %[t6]\n\t"
        // twice the cross products, t7 taking the carry
        "xorl %k[t7], %k[t7]\n\t"
        "adcxq %[t1], %[t1]\n\t"
        "adcxq %[t2], %[t2]\n\t"
        "adcxq %[t3], %[t3]\n\t"
        "adcxq %[t4], %[t4]\n\t"
        "adcxq %[t5], %[t5]\n\t"
        "adcxq %[t6], %[t6]\n\t"
        "adcxq %[t7], %[t7]\n\t"
        // the squares; t0 goes to z
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[z], %[hi]\n\t"
        "addq %[hi], %[t1]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t2]\n\t"
        "adcq %[hi], %[t3]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t4]\n\t"
        "adcq %[hi], %[t5]\n\t"
        "movq 24(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t6]\n\t"
        "adcq %[hi], %[t7]\n\t"
        // fold (t0, t1, t2, t3) in (z, t1, t2, t3) plus 189 (t4, t5, t6, t7); the
        // xor clears both carry flags, and hi turns zero (by mov: flags kept) once free
        "movl $189, %%edx\n\t"
        "xorl %k[hi], %k[hi]\n\t"
        "mulxq %[t4], %[lo], %[hi]\n\t"
        "adcxq %[lo], %[z]\n\t"
        "adoxq %[hi], %[t1]\n\t"
        "mulxq %[t5], %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t1]\n\t"
        "adoxq %[hi], %[t2]\n\t"
        "mulxq %[t6], %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t2]\n\t"
        "adoxq %[hi], %[t3]\n\t"
        "mulxq %[t7], %[lo], %[t4]\n\t"
        "movl $0, %k[hi]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "adoxq %[hi], %[t4]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "imulq $189, %[t4], %[t4]\n\t"
        "addq %[t4], %[z]\n\t"
        "adcq $0, %[t1]\n\t"
        "adcq $0, %[t2]\n\t"
        "adcq $0, %[t3]\n\t"
        "sbbq %[t4], %[t4]\n\t"
        "andq $189, %[t4]\n\t"
        "addq %[t4], %[z]\n\t"
        : [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z)
        : [a] "r"(x.limb.data())
        : "rdx", "cc", "memory");
    return U256{{z, t1, t2, t3}};
  }
};

#endif  // QEL_STBSIGN_HAVE_MULX_ADX

}  // namespace qel::stbsign
