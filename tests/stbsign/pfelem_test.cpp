/*
 * Checks arithmetic modulo p = 2^256 - 189 together with the 256-bit integer helpers beneath it.
 * Curve constants are compared with literal bytes, then reduction, field operations, addition
 * modulo q and two inversion routines are tried on boundary and seeded random values. Fixed
 * answers, algebraic laws and a bit-by-bit reference at the end check the results in independent
 * ways. Field elements are expected to be fully reduced, which is what lets equality compare raw
 * limbs.
 */
#include "stbsign/math/field/pfelem.hpp"

#include <gtest/gtest.h>

#include <random>

#include "stbsign/bign/curve.hpp"
#include "stbsign/test_util.hpp"

namespace qel::stbsign {
namespace {

using test::hex;

// Covers the full 256-bit range, so a value may be p or above; callers that need a residue reduce
// it themselves.
U256 random_u256(std::mt19937_64& rng) {
  return U256{{rng(), rng(), rng(), rng()}};
}

PFElem random_elem(std::mt19937_64& rng) { return pfelem_new(random_u256(rng)); }

U256 le(std::string_view text) { return u256_from_le_bytes(hex(text)); }

TEST(CurveConstants, EqualThePublishedBytes) {
  // The bytes are little-endian: a low byte of 43 under all FF gives 2^256 - 189. The coefficient
  // a below starts with 40, so it is p - 3.
  EXPECT_EQ(curve_p(), le("43FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
  EXPECT_EQ(curve_a(), le("40FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
  EXPECT_EQ(curve_b(), le("F1039CD66B7D2EB253928B976950F54CBEFBD8E4AB3AC1D2EDA8F315156CCE77"));
  EXPECT_EQ(curve_q(), le("07663D2699BF5A7EFC4DFB0DD68E5CD9FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
  EXPECT_EQ(curve_gy(), le("936A510418CF291E52F608C4663991785D83D651A3C9E45C9FD616FB3CFCF76B"));
  EXPECT_EQ(two_pow_128(), (U256{{0, 0, 1, 0}}));
  EXPECT_EQ(curve_p(), kPrime);  // the fast reduction's modulus is the curve's p
}

TEST(CurveConstants, QParsesFromHexToTheSameValue) {
  // The hex parser reads the most significant digit first, so this is the byte string of the
  // previous test reversed.
  EXPECT_EQ(curve_q(),
            u256_from_hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD95C8ED60DFB4DFC7E5ABF99263D6607"));
}

TEST(CurveConstants, GyIsASquareRootOfB) {
  // G has x = 0, so the curve equation y^2 = x^3 + ax + b reduces to Gy^2 = b.
  const PFElem gy = pfelem_new(curve_gy());
  EXPECT_EQ(pfelem_sqr(gy), pfelem_new(curve_b()));
}

TEST(PfelemNew, EdgeCases) {
  EXPECT_TRUE(pfelem_is_zero(pfelem_new(kPrime)));
  std::uint64_t borrow = 0;
  const U256 p_minus_1 = u256_sub(kPrime, u256_from_u64(1), borrow);
  EXPECT_EQ(pfelem_new(std::int64_t{-1}).value, p_minus_1);
  // 2p + 5 exceeds 256 bits: as a 512-bit value.
  U512 v;
  std::uint64_t carry = 0;
  const U256 p2 = u256_add(kPrime, kPrime, carry);
  // 2p = 2^257 - 378, so the first addition leaves 2^256 - 378 with carry 1. Adding 5 gives 2^256
  // - 373 without another carry; borrow is reused to receive that second carry, and limb 4 becomes
  // 1 + 0.
  const U256 p2_5 = u256_add(p2, u256_from_u64(5), borrow);
  for (int i = 0; i < 4; ++i) v.limb[static_cast<std::size_t>(i)] = p2_5.limb[static_cast<std::size_t>(i)];
  v.limb[4] = carry + borrow;
  EXPECT_EQ(pfelem_new(v).value, u256_from_u64(5));
  // All-ones of 512 bits.
  U512 ones;
  ones.limb.fill(~0ull);
  const PFElem r = pfelem_new(ones);
  EXPECT_LT(u256_cmp(r.value, kPrime), 0);
  // 2^512 - 1 = (2^256 - 1)(2^256 + 1); 2^256 = 189: (188)(190) mod p.
  EXPECT_EQ(r.value, u256_from_u64(188 * 190));
  // -2^63 has no positive counterpart in int64_t, so a plain negation inside the conversion would
  // overflow. The expected value is built from the unsigned magnitude as 0 - 2^63 modulo p.
  EXPECT_EQ(pfelem_new(std::int64_t{INT64_MIN}),
            pfelem_sub(PFElem{}, PFElem{u256_from_u64(std::uint64_t{1} << 63)}));
}

TEST(PfelemFromBytes, ReducesAnyLength) {
  // Empty input counts as the number zero.
  EXPECT_TRUE(pfelem_is_zero(pfelem_from_le_bytes({})));
  EXPECT_TRUE(pfelem_is_zero(
      pfelem_from_le_bytes(hex("43FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"))));
  std::vector<std::uint8_t> two_256(33, 0);
  // Byte 32 has weight 2^256, which is 189 modulo p. In the 65-byte case byte 64 has weight 2^512,
  // so the factor 189 applies twice.
  two_256[32] = 1;
  EXPECT_EQ(pfelem_from_le_bytes(two_256).value, u256_from_u64(189));
  std::vector<std::uint8_t> two_512(65, 0);
  two_512[64] = 1;
  EXPECT_EQ(pfelem_from_le_bytes(two_512).value, u256_from_u64(189 * 189));
  // Trailing zero bytes change nothing.
  auto b = hex("0102030405");
  const PFElem e = pfelem_from_le_bytes(b);
  b.resize(100, 0);
  EXPECT_EQ(pfelem_from_le_bytes(b), e);
  EXPECT_EQ(e.value, u256_from_u64(0x0504030201));
}

TEST(PfelemArith, KnownProductAndInverse) {
  const PFElem a = pfelem_new(
      u256_from_hex("d76d4330f1446beab0c11fdecb91ce375bc8fbbcbde5c0994164d8399f767c45"));
  const PFElem b = pfelem_new(
      u256_from_hex("c6a5387777330bdbd7210dff076ce2ef87b0b125ec1d7da0a6eb8c9ebd69fe29"));
  EXPECT_EQ(pfelem_mul(a, b).value,
            u256_from_hex("0b841400bc9427eb7dc861b1d8bcba3a5777f532f5db36ffc43dac8fe02cf825"));
  EXPECT_EQ(pfelem_inverse(a)->value,
            u256_from_hex("960dddc4def4ea7d76f21b5ba275b2d88e0d800fc6227d4c068e23dfe8948cbc"));
  // -1 is stored as p - 1, the largest reduced operand, so its square stresses the reduction while
  // the answer stays 1.
  const PFElem m1 = pfelem_new(std::int64_t{-1});
  EXPECT_EQ(pfelem_mul(m1, m1), pfelem_new(std::int64_t{1}));
  EXPECT_EQ(pfelem_sqr(m1), pfelem_new(std::int64_t{1}));
}

TEST(PfelemArith, RingLawsOnRandomAndBoundaryValues) {
  std::mt19937_64 rng(3);
  // The last entry, 2^192 - 1, is wrapped directly without reduction, which is valid because it is
  // below p.
  std::vector<PFElem> vals = {PFElem{}, pfelem_new(std::int64_t{1}), pfelem_new(std::int64_t{-1}),
                              pfelem_new(std::int64_t{-2}), pfelem_new(std::int64_t{189}),
                              PFElem{U256{{~0ull, ~0ull, ~0ull, 0}}}};
  for (int i = 0; i < 40; ++i) vals.push_back(random_elem(rng));
  for (const auto& x : vals) {
    EXPECT_LT(u256_cmp(x.value, kPrime), 0);
    EXPECT_EQ(pfelem_sqr(x), pfelem_mul(x, x));
    // Odd values are the interesting ones: they cannot simply be shifted, and half of 1, for
    // example, is (p + 1)/2.
    EXPECT_EQ(pfelem_add(pfelem_halve(x), pfelem_halve(x)), x);
    EXPECT_EQ(pfelem_add(x, pfelem_neg(x)), PFElem{});
    for (const auto& y : vals) {
      // One random z per pair keeps this at 46 * 46 combinations instead of 46 cubed.
      const PFElem z = vals[static_cast<std::size_t>(rng() % vals.size())];
      EXPECT_EQ(pfelem_mul(x, y), pfelem_mul(y, x));
      EXPECT_EQ(pfelem_mul(pfelem_mul(x, y), z), pfelem_mul(x, pfelem_mul(y, z)));
      EXPECT_EQ(pfelem_mul(x, pfelem_add(y, z)), pfelem_add(pfelem_mul(x, y), pfelem_mul(x, z)));
      EXPECT_EQ(pfelem_add(pfelem_sub(x, y), y), x);
      // The range is checked separately, because two equally unreduced results would still compare
      // equal in the laws above.
      EXPECT_LT(u256_cmp(pfelem_mul(x, y).value, kPrime), 0);
      EXPECT_LT(u256_cmp(pfelem_add(x, y).value, kPrime), 0);
      EXPECT_LT(u256_cmp(pfelem_sub(x, y).value, kPrime), 0);
    }
  }
}

// Sums modulo q against the remainder of the division, at the carry out of
// 256 bits and at q itself.
TEST(AddModQ, MatchesTheRemainder) {
  const U256& q = curve_q();
  std::uint64_t borrow = 0;
  const U256 q_minus_1 = u256_sub(q, u256_from_u64(1), borrow);
  const U256 all_ones{{~0ull, ~0ull, ~0ull, ~0ull}};
  EXPECT_EQ(u256_add_mod(q_minus_1, u256_from_u64(1), q), U256{});
  // Here one operand is q itself, so the function must cope with an input that is not yet reduced.
  EXPECT_EQ(u256_add_mod(U256{}, q, q), U256{});
  // (q - 1) + (2^256 - 1) carries out of 256 bits; the sum is 2^256 + q - 2,
  // which is 2^256 - q - 2 modulo q.
  const U256 expected = u256_sub(u256_sub(all_ones, q, borrow), u256_from_u64(1), borrow);
  EXPECT_EQ(u256_add_mod(q_minus_1, all_ones, q), expected);
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200; ++i) {
    const U256 a = u256_divmod(random_u256(rng), q).second;
    const U256 b = u256_divmod(random_u256(rng), q).second;
    std::uint64_t carry = 0;
    const U256 sum = u256_add(a, b, carry);
    // With a and b below q the true sum is below 2q. If it carried, one subtraction of q is enough
    // and its borrow cancels the lost 2^256; otherwise the plain remainder is correct.
    EXPECT_EQ(u256_add_mod(a, b, q), carry ? u256_sub(sum, q, borrow) : u256_divmod(sum, q).second);
  }
}

TEST(Modinverse, EdgeCases) {
  EXPECT_FALSE(modinverse(U256{}, kPrime).has_value());
  EXPECT_EQ(modinverse(u256_from_u64(1), kPrime), u256_from_u64(1));
  // The inverse of 2 is (p + 1)/2 = 2^255 - 94, which ends in a2.
  EXPECT_EQ(modinverse(u256_from_u64(2), kPrime),
            u256_from_hex("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffa2"));
  EXPECT_EQ(modinverse(u256_from_u64(3), u256_from_u64(7)), u256_from_u64(5));
  // 2 and 4 share the factor 2, so no inverse exists; a zero modulus must likewise give an empty
  // result and not a division by zero.
  EXPECT_FALSE(modinverse(u256_from_u64(2), u256_from_u64(4)).has_value());
  EXPECT_FALSE(modinverse(u256_from_u64(2), U256{}).has_value());
  // 10 is 3 modulo 7, and 3 * 5 = 15 = 2 * 7 + 1, so the answer matches the earlier case of 3.
  EXPECT_EQ(modinverse(u256_from_u64(10), u256_from_u64(7)), u256_from_u64(5));  // a > m
}

TEST(Modinverse, AgreesWithTheFieldInverse) {
  std::mt19937_64 rng(9);
  EXPECT_FALSE(pfelem_inverse(PFElem{}).has_value());
  for (int i = 0; i < 50; ++i) {
    const PFElem x = random_elem(rng);
    const auto inv = pfelem_inverse(x);
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(pfelem_mul(x, *inv), pfelem_new(std::int64_t{1}));
    // Two separate entry points must agree: the general inverse for a given modulus and the one
    // dedicated to p.
    EXPECT_EQ(modinverse(x.value, kPrime), inv->value);
  }
}

TEST(Modinverse, EgcdStep) {
  // One Euclid step turns (a, b) with quotient k into (b, a - k b): (10, 3) with 3 becomes (3, 1).
  // SInt holds a magnitude and a flag that is true for negative values.
  const auto r = egcd_step(u256_from_u64(3), {SInt{u256_from_u64(10)}, SInt{u256_from_u64(3)}});
  EXPECT_EQ(r.first, SInt{u256_from_u64(3)});
  EXPECT_EQ(r.second, SInt{u256_from_u64(1)});
  const auto n = egcd_step(u256_from_u64(2), {SInt{u256_from_u64(1)}, SInt{u256_from_u64(3)}});
  EXPECT_EQ(n.second, (SInt{u256_from_u64(5), true}));  // 1 - 2*3 = -5
  const auto m = egcd_step(u256_from_u64(2), {SInt{u256_from_u64(1), true}, SInt{u256_from_u64(3), true}});
  EXPECT_EQ(m.second, SInt{u256_from_u64(5)});  // -1 - 2*(-3) = 5
}

TEST(U256, DivmodAndParsing) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 200; ++i) {
    const U256 a = random_u256(rng);
    U256 m = random_u256(rng);
    // Clearing a random limb gives divisors of differing shape. Every third divisor is a single
    // limb, with the low bit forced on so that it cannot be zero.
    m.limb[static_cast<std::size_t>(rng() % 4)] = 0;
    if (i % 3 == 0) m = U256{{rng() | 1, 0, 0, 0}};
    const auto [q, r] = u256_divmod(a, m);
    EXPECT_LT(u256_cmp(r, m), 0);
    // q*m + r == a
    const U512 qm = u256_mul_wide(q, m);
    std::uint64_t carry = 0;
    const U256 back = u256_add(U256{{qm.limb[0], qm.limb[1], qm.limb[2], qm.limb[3]}}, r, carry);
    EXPECT_EQ(back, a);
    // q * m + r equals a, which fits 256 bits, so the upper half of the product and the final
    // carry must all be zero.
    EXPECT_EQ(carry | qm.limb[4] | qm.limb[5] | qm.limb[6] | qm.limb[7], 0u);
  }
  EXPECT_EQ(u256_from_dec("340282366920938463463374607431768211456"), (U256{{0, 0, 1, 0}}));
  // The hex text is 0x0102 with the high byte first, while the output starts with the low byte,
  // hence 2 and then 1.
  const auto bytes = u256_to_le_bytes(u256_from_hex("0102"));
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(u256_bit_length(U256{}), 0u);
  EXPECT_EQ(u256_bit_length(kPrime), 256u);
}

}  // namespace
}  // namespace qel::stbsign

namespace qel::stbsign {
namespace {

// (a + b) mod p and (a * b) mod p by schoolbook double and add: a slow reference.
U256 ref_add(const U256& a, const U256& b) {
  std::uint64_t carry = 0;
  U256 v = u256_add(a, b, carry);
  // Both inputs must be below p, so the sum is below 2p and one subtraction is enough. After a
  // carry the subtraction wraps back to the right value: for (p - 1) + (p - 1), v is 2^256 - 380,
  // and taking off p gives p - 2.
  if (carry != 0 || u256_cmp(v, kPrime) >= 0) {
    std::uint64_t borrow = 0;
    v = u256_sub(v, kPrime, borrow);
  }
  return v;
}
U256 ref_mul(const U256& a, const U256& b) {
  U256 r;
  // Walks b from bit 255 down to 0, doubling r and adding a at each set bit. For b = 5 the last
  // three rounds give a, 2a and 5a. The test sits in the condition because an unsigned i could
  // never become negative.
  for (unsigned i = 256; i-- > 0;) {
    r = ref_add(r, r);
    if (u256_bit(b, i)) r = ref_add(r, a);
  }
  return r;
}

TEST(PfelemArith, MulAndSqrEqualASlowReference) {
  std::mt19937_64 rng(31);
  std::vector<U256> vals;
  std::uint64_t borrow = 0;
  // Every entry of vals has to be below p, since the loops further down wrap them as PFElem
  // without reducing.
  for (std::uint64_t d : {1u, 2u, 188u, 189u, 190u, 1000u}) vals.push_back(u256_sub(kPrime, u256_from_u64(d), borrow));
  for (std::uint64_t v : {0u, 1u, 2u, 189u}) vals.push_back(u256_from_u64(v));
  vals.push_back(U256{{0, 0, 0, ~0ull >> 1}});
  vals.push_back(U256{{~0ull, ~0ull, ~0ull, 0}});
  for (int i = 0; i < 60; ++i) {
    U256 v{{rng(), rng(), rng(), rng()}};
    // All-ones limbs at the top or bottom make long carry chains likely; pfelem_new then brings
    // the value below p.
    if (i % 4 == 0) v.limb[3] = ~0ull;
    if (i % 4 == 1) v.limb[0] = ~0ull;
    vals.push_back(pfelem_new(v).value);
  }
  for (std::size_t i = 0; i < vals.size(); ++i) {
    const PFElem x{vals[i]};
    EXPECT_EQ(pfelem_sqr(x).value, ref_mul(vals[i], vals[i])) << i;
    // Starting at j = i also sends equal operands through the general multiplication, and the
    // stride of 7 limits the number of slow reference products.
    for (std::size_t j = i; j < vals.size(); j += 7) {
      EXPECT_EQ(pfelem_mul(x, PFElem{vals[j]}).value, ref_mul(vals[i], vals[j])) << i << " " << j;
      EXPECT_EQ(pfelem_add(x, PFElem{vals[j]}).value, ref_add(vals[i], vals[j])) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace qel::stbsign
