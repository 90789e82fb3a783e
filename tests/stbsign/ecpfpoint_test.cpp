/*
 * Checks the elliptic-curve point layer: construction, doubling, addition, the plain scalar
 * multiplication, the precomputed base tables and the fast sum k1 P + k2 G. Results are mostly
 * compared in affine form, because the same point has many (X, Y, Z) triples. The plain operations
 * are tested first on edge cases and fixed answers, and then serve as the reference for the
 * table-driven sum. The fixture supplies a curve and its base point G to each test.
 */
#include "stbsign/math/ec/ecpfpoint.hpp"

#include <gtest/gtest.h>

#include <random>

#include "stbsign/bign/curve.hpp"
#include "stbsign/test_util.hpp"

namespace qel::stbsign {
namespace {

using test::hex;

U256 le(std::string_view text) { return u256_from_le_bytes(hex(text)); }

// Wraps modulo 2^256 and drops the borrow; one test relies on this to get 2^256 - 1 from 0 - 1.
U256 minus(const U256& a, std::uint64_t b) {
  std::uint64_t borrow = 0;
  return u256_sub(a, u256_from_u64(b), borrow);
}

// Records a failure when the point has no affine form and then returns a default pair, so a broken
// result fails the test instead of dereferencing an empty optional.
AffinePoint affine(const ECPFPoint& p) {
  const auto a = point_affine(p);
  EXPECT_TRUE(a.has_value());
  return a.value_or(AffinePoint{});
}

class CurvePoints : public ::testing::Test {
 protected:
  Curve curve = bign_curve();
  // G has x = 0, so its y is a square root of the curve coefficient b.
  ECPFPoint g = point_new(curve, U256{}, curve_gy());
};

TEST_F(CurvePoints, InfinityIsTheZeroPair) {
  EXPECT_TRUE(point_is_infinity(point_new(curve, U256{}, U256{})));
  EXPECT_FALSE(point_is_infinity(g));
  EXPECT_TRUE(point_on_curve(curve, g.X, g.Y));
  // (0, 0) can stand for infinity only because it is no curve point: at x = 0 the equation needs
  // y^2 = b, and b is not zero.
  EXPECT_FALSE(point_on_curve(curve, PFElem{}, PFElem{}));
}

TEST_F(CurvePoints, MultiplicationEdgeCases) {
  EXPECT_TRUE(point_is_infinity(point_mul(g, U256{})));
  // q is the order of G, so the scalar q must give infinity just as 0 does.
  EXPECT_TRUE(point_is_infinity(point_mul(g, curve_q())));
  const ECPFPoint g1 = point_mul(g, u256_from_u64(1));
  // Raw X, Y and Z are compared here, so multiplying by 1 must leave G with Z = 1 and not merely
  // return an equivalent triple.
  EXPECT_EQ(g1.X, g.X);
  EXPECT_EQ(g1.Y, g.Y);
  EXPECT_EQ(g1.Z, pfelem_new(std::int64_t{1}));
  // (q - 1)G = -G, which keeps x = 0 and negates y to p - Gy.
  const AffinePoint neg = affine(point_mul(g, minus(curve_q(), 1)));
  EXPECT_EQ(neg.x, PFElem{});
  std::uint64_t borrow = 0;
  EXPECT_EQ(neg.y.value, u256_sub(kPrime, curve_gy(), borrow));
}

TEST_F(CurvePoints, AdditionEdgeCases) {
  const ECPFPoint p = point_mul(g, u256_from_u64(12345));
  // General addition breaks down for equal inputs, since both coordinate differences vanish;
  // point_add has to notice this and give the doubling result.
  EXPECT_EQ(affine(point_add(p, p)), affine(point_double(p)));
  const ECPFPoint minus_p = point_new(curve, affine(p).x, pfelem_neg(affine(p).y));
  EXPECT_TRUE(point_is_infinity(point_add(p, minus_p)));
  const ECPFPoint inf = point_new(curve, U256{}, U256{});
  // Infinity is the neutral element on either side, and the other operand must come back with its
  // coordinates unchanged, Z included.
  const ECPFPoint a = point_add(p, inf);
  const ECPFPoint b = point_add(inf, p);
  EXPECT_EQ(a.X, p.X);
  EXPECT_EQ(a.Y, p.Y);
  EXPECT_EQ(a.Z, p.Z);
  EXPECT_EQ(b.X, p.X);
  EXPECT_EQ(b.Y, p.Y);
  EXPECT_EQ(b.Z, p.Z);
  EXPECT_TRUE(point_is_infinity(point_double(inf)));
  // 3G computed two ways.
  EXPECT_EQ(affine(point_add(point_double(g), g)), affine(point_mul(g, u256_from_u64(3))));
}

TEST_F(CurvePoints, PointWithYZeroDoublesToInfinity) {
  // (5, 0) does not satisfy the curve equation: with a = -3 the right side is 125 - 15 + b = b +
  // 110, which is not 0. So point_new does not reject it, and the test exercises only the doubling
  // rule that a vertical tangent leads to infinity.
  const ECPFPoint p = point_new(curve, u256_from_u64(5), U256{});
  EXPECT_FALSE(point_is_infinity(p));
  EXPECT_TRUE(point_is_infinity(point_double(p)));
}

TEST_F(CurvePoints, CoordinatesAreReduced) {
  // The modulus is p = 2^256 - 189, so p becomes 0 and 2^256 - 1 becomes 188.
  const ECPFPoint p = point_new(curve, kPrime, minus(U256{}, 1));  // p, 2^256 - 1
  EXPECT_EQ(p.X, PFElem{});
  EXPECT_EQ(p.Y.value, u256_from_u64(188));
}

TEST_F(CurvePoints, PublicKeyOfTheExamplePrivateKey) {
  // Fixed expected coordinates catch an error that the fast and plain layers might share. The
  // strings are little-endian, so the last byte, 69, is the most significant.
  const U256 d = le("1F66B5B84B7339674533F0329C74F21834281FED0732429E0C79235FC273E269");
  const AffinePoint q = affine(point_mul(g, d));
  EXPECT_EQ(q.x.value, le("BD1A5650179D79E03FCEE49D4C2BD5DDF54CE46D0CF11E4FF87BF7A890857FD0"));
  EXPECT_EQ(q.y.value, le("7AC6A60361E8C8173491686D461B2826190C2EDA5909054A9AB84D2AB9D99A90"));
}

TEST_F(CurvePoints, ExampleEphemeralPoints) {
  // Both scalars here have bit 255 set (top bytes D2 and EC), unlike the private key above, so the
  // full scalar width is used.
  const U256 k2 = le("4C0E74B2CD5811AD21F23DE7E0FA742C3ED6EC483C461CE15C33A77AA308B7D2");
  const AffinePoint r2 = affine(point_mul(g, k2));
  EXPECT_EQ(r2.x.value, le("CCEEF1A313A406649D15DA0A851D486A695B641B20611776252FFDCE39C71060"));
  EXPECT_EQ(r2.y.value, le("7C9EA1F33C23D20DFCB8485A88BE6523A28ECC3215B47FA289D6C9BE1CE837C0"));
  const U256 k3 = le("0A4E8298BE0839E46F19409F637F4415572251DD0D39284F0F0390D93BBCE9EC");
  const AffinePoint r3 = affine(point_mul(g, k3));
  EXPECT_EQ(r3.x.value, le("1D5A382B962D4ED06193258CA6DE535D8FD7FACB853171E932EF93B5EE800120"));
  EXPECT_EQ(r3.y.value, le("03DBB7B5BD07036380BAFA47FCA7E6CA3F179EDDD1AE5086647909183628EDDC"));
}

TEST_F(CurvePoints, BaseTablesHoldOddMultiples) {
  const BaseTables& t = bign_base_tables();
  const ECPFPoint g128 = point_mul(g, two_pow_128());
  // Entry i holds (2i + 1) times its base: i = 0 is the base itself and i = 9 is 19 times it. The
  // step of 9 samples the tables, and hi is indexed by the size of lo, so it needs at least as
  // many entries.
  for (std::size_t i = 0; i < t.lo.size(); i += 9) {
    EXPECT_EQ(t.lo[i], affine(point_mul(g, u256_from_u64(2 * i + 1))));
    EXPECT_EQ(t.hi[i], affine(point_mul(g128, u256_from_u64(2 * i + 1))));
  }
}

// k1 P + k2 G through the fast path against the plain double and add.
void expect_sum_matches(const Curve& curve, const ECPFPoint& p, const U256& k1, const U256& k2) {
  const BaseTables& t = bign_base_tables();
  // Splits k2 into 128-bit halves, k2 = low + 2^128 high. The lo table is built on G and the hi
  // table on 2^128 G, so the two terms add up to k2 G.
  const FixedTerm fixed[2] = {FixedTerm{t.lo, U256{{k2.limb[0], k2.limb[1], 0, 0}}},
                              FixedTerm{t.hi, U256{{k2.limb[2], k2.limb[3], 0, 0}}}};
  const ECPFPoint fast = point_mul_sum(p, k1, fixed);
  const ECPFPoint g = point_new(curve, U256{}, curve_gy());
  const ECPFPoint plain = point_add(point_mul(p, k1), point_mul(g, k2));
  // Agreement on infinity is settled first, so the affine forms are dereferenced only for finite
  // points.
  ASSERT_EQ(point_is_infinity(fast), point_is_infinity(plain));
  if (!point_is_infinity(plain)) {
    EXPECT_EQ(*point_affine(fast), *point_affine(plain));
  }
}

TEST_F(CurvePoints, FastDoubleScalarMultiplicationMatchesThePlainOne) {
  std::mt19937_64 rng(17);
  const ECPFPoint p = point_mul(g, U256{{rng(), rng(), rng(), rng() >> 1}});
  for (int i = 0; i < 20; ++i) {
    // Limbs run from least to most significant, so k1 is below 2^128 for even i and gains the
    // extra bit 2^128 for odd i.
    const U256 k1{{rng(), rng(), i % 2 ? 1u : 0u, 0}};
    const U256 k2{{rng(), rng(), rng(), rng() >> 1}};
    expect_sum_matches(curve, p, k1, k2);
  }
  // Exceptional sums with P = G: doubling inside and cancellation to infinity.
  const U256& q = curve_q();
  expect_sum_matches(curve, g, u256_from_u64(1), minus(q, 1));       // infinity
  expect_sum_matches(curve, g, u256_from_u64(5), minus(q, 5));       // infinity
  expect_sum_matches(curve, g, u256_from_u64(7), u256_from_u64(7));  // 14G
  // The low half of k2 is zero here, so the whole fixed part comes from the hi table; the sum is
  // 2^129 G.
  expect_sum_matches(curve, g, U256{{0, 0, 1, 0}}, U256{{0, 0, 1, 0}});
  expect_sum_matches(curve, g, U256{}, U256{});
  expect_sum_matches(curve, g, U256{}, u256_from_u64(3));
  expect_sum_matches(curve, p, u256_from_u64(3), U256{});
  expect_sum_matches(curve, g, minus(q, 1), minus(q, 1));  // full-width scalars
  // The fixed point alone, on its own.
  expect_sum_matches(curve, point_new(curve, U256{}, U256{}), u256_from_u64(9), u256_from_u64(77));
}

// Each multiplication form this processor runs, against the plain layer, on
// random sums and on the exceptional ones (doubling inside, cancellation).
TEST_F(CurvePoints, FastSumMatchesThePlainOneWithEveryMultiplicationForm) {
  std::mt19937_64 rng(29);
  const U256& q = curve_q();
  const ECPFPoint p = point_mul(g, U256{{rng(), rng(), rng(), rng() >> 1}});
  const BaseTables& t = bign_base_tables();
  for (MulPath path : {MulPath::portable, MulPath::adx}) {
    // A processor without the needed instructions skips that form, as running it would fault.
    if (!mul_path_available(path)) continue;
    SCOPED_TRACE(path == MulPath::adx ? "adx" : "portable");
    // A failed ASSERT inside the lambda leaves only that one check, so the remaining sums still
    // run.
    auto check = [&](const ECPFPoint& base, const U256& k1, const U256& k2) {
      const FixedTerm fixed[2] = {FixedTerm{t.lo, U256{{k2.limb[0], k2.limb[1], 0, 0}}},
                                  FixedTerm{t.hi, U256{{k2.limb[2], k2.limb[3], 0, 0}}}};
      const ECPFPoint fast = point_mul_sum(base, k1, fixed, path);
      const ECPFPoint plain = point_add(point_mul(base, k1), point_mul(g, k2));
      ASSERT_EQ(point_is_infinity(fast), point_is_infinity(plain));
      if (!point_is_infinity(plain)) {
        EXPECT_EQ(*point_affine(fast), *point_affine(plain));
      }
    };
    for (int i = 0; i < 10; ++i) {
      check(p, U256{{rng(), rng(), 1, 0}}, U256{{rng(), rng(), rng(), rng() >> 1}});
    }
    check(g, u256_from_u64(1), minus(q, 1));        // infinity
    check(g, u256_from_u64(15), minus(q, 15));      // infinity through the last table entry
    check(g, u256_from_u64(7), u256_from_u64(7));   // 14G: a doubling inside an addition
    // Both scalars are -1 modulo q, so the expected sum is -(P + G).
    check(p, minus(q, 1), minus(q, 1));
    check(point_infinity(curve), u256_from_u64(9), u256_from_u64(77));
  }
}

}  // namespace
}  // namespace qel::stbsign
