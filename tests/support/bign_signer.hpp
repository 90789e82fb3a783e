// A test-only bign signer (level 128, bign-curve256v1, belt-hash), so that
// tests can sign fresh messages: R = kG, S0 = the first 16 bytes of
// belt-hash(OID || x(R) || H), S1 = (k - H - (S0 + 2^128) d) mod q. It is
// slow (bitwise modular multiplication) and uses the caller's k; it is never
// part of the library, which only verifies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stbsign/belt/belt.hpp"
#include "stbsign/bign/curve.hpp"
#include "stbsign/bign/ecdsa.hpp"
#include "stbsign/math/ec/ecpfpoint.hpp"
#include "stbsign/math/field/pfelem.hpp"

namespace qel::test {

namespace signer_detail {

using stbsign::U256;

inline U256 mul_mod(const U256& a, const U256& b, const U256& m) {
  U256 r;
  const U256 ar = stbsign::u256_divmod(a, m).second;
  for (unsigned i = 256; i-- > 0;) {
    r = stbsign::u256_add_mod(r, r, m);
    if (stbsign::u256_bit(b, i)) r = stbsign::u256_add_mod(r, ar, m);
  }
  return r;
}

inline U256 neg_mod(const U256& a, const U256& m) {
  const U256 ar = stbsign::u256_divmod(a, m).second;
  if (stbsign::u256_is_zero(ar)) return ar;
  std::uint64_t borrow = 0;
  return stbsign::u256_sub(m, ar, borrow);
}

}  // namespace signer_detail

// The private key of the standard's example (its table of the key pair).
inline stbsign::U256 example_private_key() {
  static const std::uint8_t d[32] = {
      0x1F, 0x66, 0xB5, 0xB8, 0x4B, 0x73, 0x39, 0x67, 0x45, 0x33, 0xF0, 0x32, 0x9C, 0x74, 0xF2, 0x18,
      0x34, 0x28, 0x1F, 0xED, 0x07, 0x32, 0x42, 0x9E, 0x0C, 0x79, 0x23, 0x5F, 0xC2, 0x73, 0xE2, 0x69};
  return stbsign::u256_from_le_bytes(d);
}

// The first 16 bytes of belt-hash(OID || x || H): the check value S0.
inline std::vector<std::uint8_t> bign_check_hash(const stbsign::PFElem& x,
                                                 const stbsign::BeltHash& h) {
  std::vector<std::uint8_t> t(std::begin(stbsign::kBeltHashOid), std::end(stbsign::kBeltHashOid));
  const auto xb = stbsign::u256_to_le_bytes(x.value);
  t.insert(t.end(), xb.begin(), xb.end());
  t.insert(t.end(), h.begin(), h.end());
  const auto y = stbsign::belt_hash(t);
  return std::vector<std::uint8_t>(y->begin(), y->begin() + 16);
}

// The 48-byte signature of `msg` under the private key d with the one-time key k.
inline std::vector<std::uint8_t> bign_sign(std::span<const std::uint8_t> msg,
                                           const stbsign::U256& d, const stbsign::U256& k) {
  using namespace signer_detail;
  const stbsign::Curve curve = stbsign::bign_curve();
  const stbsign::ECPFPoint g = stbsign::point_new(curve, U256{}, stbsign::curve_gy());
  const stbsign::BeltHash h = *stbsign::belt_hash(msg);
  const stbsign::AffinePoint r = *stbsign::point_affine(stbsign::point_mul(g, k));
  std::vector<std::uint8_t> s = bign_check_hash(r.x, h);
  const U256& q = stbsign::curve_q();
  std::uint64_t carry = 0;
  const U256 s0 = stbsign::u256_add(stbsign::u256_from_le_bytes(s), stbsign::two_pow_128(), carry);
  U256 s1 = stbsign::u256_add_mod(stbsign::u256_divmod(k, q).second, neg_mod(stbsign::u256_from_le_bytes(h), q), q);
  s1 = stbsign::u256_add_mod(s1, neg_mod(mul_mod(s0, d, q), q), q);
  const auto s1b = stbsign::u256_to_le_bytes(s1);
  s.insert(s.end(), s1b.begin(), s1b.end());
  return s;
}

// A one-time key derived from the message (fine for tests only): belt-hash of
// the message reduced modulo q, never zero.
inline std::vector<std::uint8_t> bign_sign(std::span<const std::uint8_t> msg,
                                           const stbsign::U256& d) {
  const stbsign::BeltHash h = *stbsign::belt_hash(msg);
  stbsign::U256 k = stbsign::u256_divmod(stbsign::u256_from_le_bytes(h), stbsign::curve_q()).second;
  if (stbsign::u256_is_zero(k)) k = stbsign::u256_from_u64(1);
  return bign_sign(msg, d, k);
}

// The 64-byte public key x || y of the private key d.
inline std::vector<std::uint8_t> bign_public_key(const stbsign::U256& d) {
  const stbsign::Curve curve = stbsign::bign_curve();
  const stbsign::AffinePoint q = *stbsign::point_affine(
      stbsign::point_mul(stbsign::point_new(curve, stbsign::U256{}, stbsign::curve_gy()), d));
  std::vector<std::uint8_t> k;
  const auto x = stbsign::u256_to_le_bytes(q.x.value);
  const auto y = stbsign::u256_to_le_bytes(q.y.value);
  k.insert(k.end(), x.begin(), x.end());
  k.insert(k.end(), y.begin(), y.end());
  return k;
}

}  // namespace qel::test
