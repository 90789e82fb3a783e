/*
 * Checks the lazy field operations, whose operands and results may be any value below 2^256, and
 * the field inversion. Each multiplication form the processor can run is compared with the reduced
 * arithmetic of pfelem.hpp and with the portable form. Lazy results pass through reduce_once
 * before they meet a reduced value. One operand list, rich in values around p and 2^256, feeds
 * most of the tests.
 */
#include "stbsign/math/field/pfmul.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qel::stbsign {
namespace {

using field_detail::reduce_once;

// The forms this processor runs; the portable one always.
std::vector<MulPath> paths() {
  std::vector<MulPath> v{MulPath::portable};
  if (mul_path_available(MulPath::adx)) v.push_back(MulPath::adx);
  return v;
}

U256 mul(MulPath path, const U256& a, const U256& b) {
#if defined(QEL_STBSIGN_HAVE_MULX_ADX)
  // MulAdx is named only when the macro is defined; in a build without it this helper ends in the
  // portable form whatever path is asked for.
  if (path == MulPath::adx) return MulAdx::mul(a, b);
#endif
  (void)path;
  return MulPortable::mul(a, b);
}

U256 sqr(MulPath path, const U256& a) {
#if defined(QEL_STBSIGN_HAVE_MULX_ADX)
  if (path == MulPath::adx) return MulAdx::sqr(a);
#endif
  (void)path;
  return MulPortable::sqr(a);
}

U256 minus(const U256& a, std::uint64_t b) {
  std::uint64_t borrow = 0;
  return u256_sub(a, u256_from_u64(b), borrow);
}

// Operands of the lazy forms: any value below 2^256, the ones in [p, 2^256)
// among them, and those whose limbs make every carry chain run its full length.
std::vector<U256> operands() {
  const U256 ones{{~0ull, ~0ull, ~0ull, ~0ull}};
  std::uint64_t carry = 0;
  // Several entries are different representatives of small residues: p stands for 0, p + 1 for 1
  // and 2^256 - 1 for 188.
  std::vector<U256> v = {U256{},
                         u256_from_u64(1),
                         u256_from_u64(2),
                         u256_from_u64(189),
                         minus(kPrime, 1),
                         kPrime,
                         u256_add(kPrime, u256_from_u64(1), carry),
                         ones,
                         minus(ones, 1),
                         minus(ones, 188),
                         U256{{0, 0, 0, 1ull << 63}},
                         U256{{~0ull, 0, ~0ull, 0}},
                         U256{{0, ~0ull, 0, ~0ull}},
                         U256{{~0ull, ~0ull, ~0ull, 0}}};
  std::mt19937_64 rng(41);
  for (int i = 0; i < 60; ++i) {
    U256 x{{rng(), rng(), rng(), rng()}};
    // A full top limb puts x within 2^192 of 2^256, close to the point where sums and products
    // need their final correction.
    if (i % 3 == 0) x.limb[3] = ~0ull;
    if (i % 5 == 0) x.limb[1] = ~0ull;
    v.push_back(x);
  }
  return v;
}

// The reference: the fully reduced multiplication of pfelem.hpp, which its
// own tests hold against a slow double-and-add.
PFElem ref_mul(const U256& a, const U256& b) { return pfelem_mul(pfelem_new(a), pfelem_new(b)); }

TEST(FieldMulForms, BothFormsAgreeWithTheReferenceAndWithEachOther) {
  const auto vals = operands();
  for (MulPath path : paths()) {
    SCOPED_TRACE(path == MulPath::adx ? "adx" : "portable");
    for (std::size_t i = 0; i < vals.size(); ++i) {
      // A lazy result is below 2^256, which is less than 2p, so a single conditional subtraction
      // yields the reduced value.
      EXPECT_EQ(reduce_once(sqr(path, vals[i])), ref_mul(vals[i], vals[i]).value) << i;
      // This demands more than congruence: 5 and p + 5 would both pass the line above, but the
      // forms must return identical limbs.
      EXPECT_EQ(sqr(path, vals[i]), MulPortable::sqr(vals[i])) << i;
      for (std::size_t j = 0; j < vals.size(); ++j) {
        const U256 r = mul(path, vals[i], vals[j]);
        EXPECT_EQ(reduce_once(r), ref_mul(vals[i], vals[j]).value) << i << " " << j;
        EXPECT_EQ(r, MulPortable::mul(vals[i], vals[j])) << i << " " << j;
      }
    }
  }
}

TEST(FieldMulForms, ThisProcessorsChoiceRunsHere) {
  EXPECT_TRUE(mul_path_available(mul_path_of_cpu()));
  EXPECT_TRUE(mul_path_available(MulPath::portable));
}

TEST(LazyAddSubHalve, CongruentOnEveryOperandBelow2To256) {
  const auto vals = operands();
  for (const U256& a : vals) {
    for (const U256& b : vals) {
      // The reference works on reduced copies while the lazy call gets the raw operands. For a = b
      // = 2^256 - 1 both sides must come to 188 + 188 = 376.
      const PFElem x = pfelem_new(a), y = pfelem_new(b);
      EXPECT_EQ(reduce_once(field_detail::add_lazy(a, b)), pfelem_add(x, y).value);
      EXPECT_EQ(reduce_once(field_detail::sub_lazy(a, b)), pfelem_sub(x, y).value);
    }
    EXPECT_EQ(reduce_once(field_detail::halve_lazy(a)), pfelem_halve(pfelem_new(a)).value);
  }
}

TEST(PfelemInverse, BoundaryValues) {
  const PFElem one = pfelem_new(std::int64_t{1});
  EXPECT_EQ(pfelem_inverse(one), one);
  // -1 is its own inverse, as (-1)(-1) = 1.
  EXPECT_EQ(pfelem_inverse(pfelem_new(std::int64_t{-1})), pfelem_new(std::int64_t{-1}));
  for (const U256& v : operands()) {
    const PFElem x = pfelem_new(v);
    const auto inv = pfelem_inverse(x);
    // The list holds both 0 and p, and p also reduces to zero; neither has an inverse, so the
    // result must be empty.
    if (pfelem_is_zero(x)) {
      EXPECT_FALSE(inv.has_value());
      continue;
    }
    ASSERT_TRUE(inv.has_value());
    EXPECT_LT(u256_cmp(inv->value, kPrime), 0);
    EXPECT_EQ(pfelem_mul(x, *inv), one);
  }
}

// Small values, powers of two and their distances to p, and random ones: the
// inversion's batches end at every word length.
TEST(PfelemInverse, StructuredAndRandomValues) {
  const PFElem one = pfelem_new(std::int64_t{1});
  std::vector<PFElem> vals;
  // None of the structured values is zero modulo p: 1 to 299 are small, and 2^i stays below p even
  // for i = 255, so an inverse must exist for each.
  for (std::int64_t v = 1; v < 300; ++v) vals.push_back(pfelem_new(v));
  for (unsigned i = 0; i < 256; ++i) {
    U256 t;
    t.limb[i / 64] = std::uint64_t{1} << (i % 64);
    vals.push_back(pfelem_new(t));
    // Adds p - 2^i, the negative of each power of two.
    vals.push_back(pfelem_sub(PFElem{}, pfelem_new(t)));
  }
  std::mt19937_64 rng(43);
  for (int i = 0; i < 1000; ++i) vals.push_back(pfelem_new(U256{{rng(), rng(), rng(), rng()}}));
  for (const PFElem& x : vals) {
    const auto inv = pfelem_inverse(x);
    ASSERT_TRUE(inv.has_value());
    EXPECT_LT(u256_cmp(inv->value, kPrime), 0);
    // On failure only the lowest byte of x is printed, as a hint to the value and not a full dump.
    EXPECT_EQ(pfelem_mul(x, *inv), one) << u256_to_le_bytes(x.value)[0];
  }
}

}  // namespace
}  // namespace qel::stbsign
