// Points of a short Weierstrass curve y^2 = x^3 + a x + b over the field of
// pfelem.hpp, in Jacobian coordinates (X, Y, Z) for the affine point
// (X / Z^2, Y / Z^3).
//
// The point at infinity is the point built from the affine pair (0, 0): a point
// is at infinity exactly when X and Y are both 0 (Z is not looked at).
//
// Two layers:
// - point_new, point_double, point_add, point_mul, point_clone: the plain
//   formulas of IEEE P1363 (A.10.4, A.10.5) with a general a, and left-to-right
//   double and add. They are the reference for everything below.
// - point_mul_sum: k P + sum of k_i B_i for base points B_i with precomputed
//   affine tables, by interleaved wNAF with one shared chain of doublings; the
//   odd multiples of P share one Z, so that they too are added with a cheaper
//   formula. It relies on a = -3 (it falls back to the plain layer otherwise)
//   and gives the same group element as the plain layer for points of the curve.
// Nothing here allocates or is constant-time.
#pragma once

#include <optional>
#include <span>

#include "stbsign/math/field/pfelem.hpp"
#include "stbsign/math/field/pfmul.hpp"

namespace qel::stbsign {

struct Curve {
  PFElem a;
  PFElem b;  // carried for the curve equation; no group formula reads it
};

struct ECPFPoint {
  PFElem X;
  PFElem Y;
  PFElem Z;
  const Curve* curve = nullptr;
};

struct AffinePoint {
  PFElem x;
  PFElem y;

  friend constexpr bool operator==(const AffinePoint&, const AffinePoint&) = default;
};

// (pfelem_new(x), pfelem_new(y), 1) on `curve`; (0, 0) gives the point at infinity.
[[nodiscard]] ECPFPoint point_new(const Curve& curve, const U256& x, const U256& y);
[[nodiscard]] ECPFPoint point_new(const Curve& curve, const PFElem& x, const PFElem& y);
[[nodiscard]] ECPFPoint point_infinity(const Curve& curve);
[[nodiscard]] constexpr bool point_is_infinity(const ECPFPoint& p) {
  return pfelem_is_zero(p.X) && pfelem_is_zero(p.Y);
}
[[nodiscard]] ECPFPoint point_clone(const ECPFPoint& p);

[[nodiscard]] ECPFPoint point_double(const ECPFPoint& p);
[[nodiscard]] ECPFPoint point_add(const ECPFPoint& p0, const ECPFPoint& p1);
[[nodiscard]] ECPFPoint point_mul(const ECPFPoint& p, const U256& k);

// The affine form: (0, 0) for the point at infinity, nothing when Z is 0 (such a
// point arises only from points off the curve).
[[nodiscard]] std::optional<AffinePoint> point_affine(const ECPFPoint& p);

// Whether (x, y) satisfies y^2 = x^3 + a x + b.
[[nodiscard]] bool point_on_curve(const Curve& curve, const PFElem& x, const PFElem& y);

// Affine odd multiples P, 3P, 5P, ... of a point of the curve, one per entry of
// `out` (whose size is a power of 2; 2^(w-2) entries serve a window of width w).
void point_odd_multiples(const Curve& curve, const AffinePoint& p, std::span<AffinePoint> out);

// A base point given by its table of odd multiples (table[0] is the point) and its scalar.
struct FixedTerm {
  std::span<const AffinePoint> table;
  U256 scalar;
};

// k p + the sum of the scalars times their base points, on p's curve, with the
// multiplication form of this processor, or with `path` (which the caller has
// made sure runs here: mul_path_available; a build without the assembly form
// runs the portable one).
[[nodiscard]] ECPFPoint point_mul_sum(const ECPFPoint& p, const U256& k,
                                      std::span<const FixedTerm> fixed);
[[nodiscard]] ECPFPoint point_mul_sum(const ECPFPoint& p, const U256& k,
                                      std::span<const FixedTerm> fixed, MulPath path);

}  // namespace qel::stbsign
