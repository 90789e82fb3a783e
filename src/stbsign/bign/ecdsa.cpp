/*
 * Checks a signature by recomputing a point R from the signature, the message hash and the public
 * key, then hashing R's x together with the message hash and comparing the start of the result
 * with S0. The three-argument form only picks the multiplication path for the processor. Bad input
 * ends in not_valid; an error comes only from belt_hash.
 */
#include "stbsign/bign/ecdsa.hpp"

#include <array>
#include <cstring>

#include "stbsign/belt/belt.hpp"
#include "stbsign/bign/curve.hpp"
#include "stbsign/math/ec/ecpfpoint.hpp"
#include "stbsign/math/field/pfelem.hpp"

namespace qel::stbsign {

namespace {

constexpr std::size_t kSignatureSize = 48;

}  // namespace

VerifyResult bign_verify(std::span<const std::uint8_t> message,
                         std::span<const std::uint8_t> signature,
                         std::span<const std::uint8_t> public_key) {
  return bign_verify(message, signature, public_key, mul_path_of_cpu());
}

VerifyResult bign_verify(std::span<const std::uint8_t> message,
                         std::span<const std::uint8_t> signature,
                         std::span<const std::uint8_t> public_key, MulPath path) {
  // point_new stores the address of this local, so it must outlive key and r.
  const Curve curve = bign_curve();
  if (signature.size() != kSignatureSize) return Verdict::not_valid;
  const U256 s0 = u256_from_le_bytes(signature.first(16));
  const U256 s1 = u256_from_le_bytes(signature.subspan(16, 32));
  const U256& q = curve_q();
  if (u256_cmp(s1, q) >= 0) return Verdict::not_valid;

  const auto hashed = belt_hash(message);
  if (!hashed) return Err{hashed.error()};
  const BeltHash& hash = *hashed;
  const U256 h = u256_from_le_bytes(hash);

  // Keeps first(32) and subspan(32) inside the span; a key of exactly 32 bytes leaves y an empty
  // span.
  if (public_key.size() < 32) return Verdict::not_valid;
  const PFElem qx = pfelem_from_le_bytes(public_key.first(32));
  const PFElem qy = pfelem_from_le_bytes(public_key.subspan(32));
  // A key off the curve (the zero key among them) would let forgeries verify.
  if (!point_on_curve(curve, qx, qy)) return Verdict::not_valid;
  const ECPFPoint key = point_new(curve, qx, qy);

  // R = (S0 + 2^128) Q + ((S1 + h) mod q) G, with G's scalar split at 2^128.
  std::uint64_t carry = 0;
  const U256 k1 = u256_add(s0, two_pow_128(), carry);
  const U256 k2 = u256_add_mod(s1, h, q);
  const BaseTables& tables = bign_base_tables();
  // For example, k2 = 2^128 + 5 gives scalar 5 for the lo table and 1 for the hi table.
  const FixedTerm fixed[2] = {
      FixedTerm{tables.lo, U256{{k2.limb[0], k2.limb[1], 0, 0}}},
      FixedTerm{tables.hi, U256{{k2.limb[2], k2.limb[3], 0, 0}}},
  };
  const ECPFPoint r = point_mul_sum(key, k1, fixed, path);
  // point_infinity has coordinates (0, 0, 1), so without this test x = 0 would go on to be hashed.
  if (point_is_infinity(r)) return Verdict::not_valid;

  PFElem x = r.X;
  // The affine x is X / Z^2; when Z is already 1 the costly inversion is skipped.
  if (r.Z != pfelem_new(std::int64_t{1})) {
    const auto zi = pfelem_inverse(r.Z);
    if (!zi) return Verdict::not_valid;  // Z = 0: no affine form
    x = pfelem_mul(r.X, pfelem_sqr(*zi));
  }

  std::array<std::uint8_t, sizeof kBeltHashOid + 32 + 32> check{};
  std::memcpy(check.data(), kBeltHashOid, sizeof kBeltHashOid);
  const auto xb = u256_to_le_bytes(x.value);
  std::memcpy(check.data() + sizeof kBeltHashOid, xb.data(), 32);
  std::memcpy(check.data() + sizeof kBeltHashOid + 32, hash.data(), 32);
  const auto t = belt_hash(check);
  if (!t) return Err{t.error()};
  return std::memcmp(t->data(), signature.data(), 16) == 0 ? Verdict::valid : Verdict::not_valid;
}

}  // namespace qel::stbsign
