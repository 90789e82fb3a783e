/*
 * Supplies the curve constants, the base point and its two tables of multiples. Accessors keep
 * their values in function-local statics, so the first request for the tables also sets off the
 * constants they are built from. Later calls only hand back a reference to the stored value.
 */
#include "stbsign/bign/curve.hpp"

namespace qel::stbsign {

U256 init_curve_p() {
  return u256_from_hex("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff43");
}

U256 init_curve_a() {
  std::uint64_t borrow = 0;
  // Zero minus 192 wraps modulo 2^256, so the borrow that comes out is expected and dropped.
  return u256_sub(U256{}, u256_from_u64(192), borrow);  // 2^256 - 192
}

U256 init_curve_b() {
  return u256_from_hex("77CE6C1515F3A8EDD2C13AABE4D8FBBE4CF55069978B9253B22E7D6BD69C03F1");
}

U256 init_curve_q() {
  std::uint64_t borrow = 0;
  return u256_sub(U256{}, u256_from_dec("51359303463308904523350978545619999225"), borrow);
}

U256 init_curve_gy() {
  return u256_from_hex("6BF7FC3CFB16D69F5CE4C9A351D6835D78913966C408F6521E29CF1804516A93");
}

U256 init_two_pow_128() {
  U256 r;
  // Limbs hold 64 bits, least significant first, so limb 2 begins at bit 128.
  r.limb[2] = 1;
  return r;
}

const U256& curve_p() {
  static const U256 v = init_curve_p();
  return v;
}
const U256& curve_a() {
  static const U256 v = init_curve_a();
  return v;
}
const U256& curve_b() {
  static const U256 v = init_curve_b();
  return v;
}
const U256& curve_q() {
  static const U256 v = init_curve_q();
  return v;
}
const U256& curve_gy() {
  static const U256 v = init_curve_gy();
  return v;
}
const U256& two_pow_128() {
  static const U256 v = init_two_pow_128();
  return v;
}

Curve bign_curve() { return Curve{pfelem_new(curve_a()), pfelem_new(curve_b())}; }

AffinePoint bign_base_point() { return AffinePoint{PFElem{}, pfelem_new(curve_gy())}; }

namespace {

BaseTables build_base_tables() {
  const Curve curve = bign_curve();
  const AffinePoint g = bign_base_point();
  BaseTables t;
  point_odd_multiples(curve, g, t.lo);
  const ECPFPoint g128 = point_mul(point_new(curve, g.x, g.y), two_pow_128());
  // The order of G exceeds 2^128, so this point is finite. The tables keep bare affine
  // coordinates, with no pointer to the local curve.
  point_odd_multiples(curve, *point_affine(g128), t.hi);
  return t;
}

}  // namespace

const BaseTables& bign_base_tables() {
  static const BaseTables t = build_base_tables();
  return t;
}

}  // namespace qel::stbsign
