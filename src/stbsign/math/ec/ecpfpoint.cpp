#include "stbsign/math/ec/ecpfpoint.hpp"

#include <array>
#include <cassert>
#include <cstdint>

namespace qel::stbsign {

namespace {

PFElem twice(const PFElem& x) { return pfelem_add(x, x); }

}  // namespace

ECPFPoint point_new(const Curve& curve, const PFElem& x, const PFElem& y) {
  return ECPFPoint{x, y, pfelem_new(std::int64_t{1}), &curve};
}

ECPFPoint point_new(const Curve& curve, const U256& x, const U256& y) {
  return point_new(curve, pfelem_new(x), pfelem_new(y));
}

ECPFPoint point_infinity(const Curve& curve) { return point_new(curve, PFElem{}, PFElem{}); }

ECPFPoint point_clone(const ECPFPoint& p) { return p; }

ECPFPoint point_double(const ECPFPoint& p) {
  if (pfelem_is_zero(p.Y)) return point_infinity(*p.curve);
  const PFElem x2 = pfelem_sqr(p.X);
  const PFElem z2 = pfelem_sqr(p.Z);
  const PFElem z4 = pfelem_sqr(z2);
  const PFElem m = pfelem_add(pfelem_add(twice(x2), x2), pfelem_mul(p.curve->a, z4));
  const PFElem z3 = twice(pfelem_mul(p.Y, p.Z));
  const PFElem y2 = pfelem_sqr(p.Y);
  const PFElem s = twice(twice(pfelem_mul(p.X, y2)));
  const PFElem x3 = pfelem_sub(pfelem_sqr(m), twice(s));
  const PFElem t = pfelem_halve(pfelem_sqr(twice(twice(y2))));
  const PFElem y3 = pfelem_sub(pfelem_mul(m, pfelem_sub(s, x3)), t);
  return ECPFPoint{x3, y3, z3, p.curve};
}

ECPFPoint point_add(const ECPFPoint& p0, const ECPFPoint& p1) {
  if (point_is_infinity(p1)) return point_clone(p0);
  if (point_is_infinity(p0)) return point_clone(p1);
  const PFElem z0s = pfelem_sqr(p0.Z);
  const PFElem z1s = pfelem_sqr(p1.Z);
  const PFElem u0 = pfelem_mul(p0.X, z1s);
  const PFElem s0 = pfelem_mul(p0.Y, pfelem_mul(z1s, p1.Z));
  const PFElem u1 = pfelem_mul(p1.X, z0s);
  const PFElem s1 = pfelem_mul(p1.Y, pfelem_mul(z0s, p0.Z));
  const PFElem w = pfelem_sub(u0, u1);
  const PFElem r = pfelem_sub(s0, s1);
  if (pfelem_is_zero(w) && pfelem_is_zero(r)) return point_double(p0);
  const PFElem t = pfelem_add(u0, u1);
  const PFElem m = pfelem_add(s0, s1);
  if (pfelem_is_zero(w) && pfelem_is_zero(m)) return point_infinity(*p0.curve);
  const PFElem z2 = pfelem_mul(pfelem_mul(p0.Z, p1.Z), w);
  const PFElem w2 = pfelem_sqr(w);
  const PFElem tw2 = pfelem_mul(t, w2);
  const PFElem x2 = pfelem_sub(pfelem_sqr(r), tw2);
  const PFElem v = pfelem_sub(tw2, twice(x2));
  const PFElem w3 = pfelem_mul(w2, w);
  const PFElem y2 = pfelem_halve(pfelem_sub(pfelem_mul(v, r), pfelem_mul(m, w3)));
  return ECPFPoint{x2, y2, z2, p0.curve};
}

ECPFPoint point_mul(const ECPFPoint& p, const U256& k) {
  ECPFPoint r = point_infinity(*p.curve);
  for (unsigned i = u256_bit_length(k); i-- > 0;) {
    r = point_double(r);
    if (u256_bit(k, i)) r = point_add(r, p);
  }
  return r;
}

std::optional<AffinePoint> point_affine(const ECPFPoint& p) {
  if (point_is_infinity(p)) return AffinePoint{};
  const PFElem one = pfelem_new(std::int64_t{1});
  if (p.Z == one) return AffinePoint{p.X, p.Y};
  const auto zi = pfelem_inverse(p.Z);
  if (!zi) return std::nullopt;
  const PFElem zi2 = pfelem_sqr(*zi);
  return AffinePoint{pfelem_mul(p.X, zi2), pfelem_mul(p.Y, pfelem_mul(zi2, *zi))};
}

bool point_on_curve(const Curve& curve, const PFElem& x, const PFElem& y) {
  // x^3 + a x + b = (x^2 + a) x + b
  const PFElem rhs = pfelem_add(pfelem_mul(pfelem_add(pfelem_sqr(x), curve.a), x), curve.b);
  return pfelem_sqr(y) == rhs;
}

// ---------------------------------------------------------------------------
// The fast layer: a = -3, infinity as a flag.

namespace {

struct Jac {
  PFElem X, Y, Z;
  bool inf = true;
};

// dbl-2001-b: 3M + 5S.
Jac jac_double(const Jac& p) {
  if (p.inf || pfelem_is_zero(p.Y)) return Jac{};
  const PFElem delta = pfelem_sqr(p.Z);
  const PFElem gamma = pfelem_sqr(p.Y);
  const PFElem beta = pfelem_mul(p.X, gamma);
  PFElem alpha = pfelem_mul(pfelem_sub(p.X, delta), pfelem_add(p.X, delta));
  alpha = pfelem_add(twice(alpha), alpha);
  const PFElem beta4 = twice(twice(beta));
  const PFElem x3 = pfelem_sub(pfelem_sqr(alpha), twice(beta4));
  const PFElem z3 = pfelem_sub(pfelem_sub(pfelem_sqr(pfelem_add(p.Y, p.Z)), gamma), delta);
  const PFElem g2 = pfelem_sqr(gamma);
  const PFElem y3 = pfelem_sub(pfelem_mul(alpha, pfelem_sub(beta4, x3)), twice(twice(twice(g2))));
  return Jac{x3, y3, z3, false};
}

// add-2007-bl: 11M + 5S, with the exceptional cases.
Jac jac_add(const Jac& p, const Jac& q) {
  if (p.inf) return q;
  if (q.inf) return p;
  const PFElem z1z1 = pfelem_sqr(p.Z);
  const PFElem z2z2 = pfelem_sqr(q.Z);
  const PFElem u1 = pfelem_mul(p.X, z2z2);
  const PFElem u2 = pfelem_mul(q.X, z1z1);
  const PFElem s1 = pfelem_mul(p.Y, pfelem_mul(q.Z, z2z2));
  const PFElem s2 = pfelem_mul(q.Y, pfelem_mul(p.Z, z1z1));
  const PFElem h = pfelem_sub(u2, u1);
  const PFElem rr = pfelem_sub(s2, s1);
  if (pfelem_is_zero(h)) {
    if (pfelem_is_zero(rr)) return jac_double(p);
    return Jac{};
  }
  const PFElem i = pfelem_sqr(twice(h));
  const PFElem j = pfelem_mul(h, i);
  const PFElem r = twice(rr);
  const PFElem v = pfelem_mul(u1, i);
  const PFElem x3 = pfelem_sub(pfelem_sub(pfelem_sqr(r), j), twice(v));
  const PFElem y3 = pfelem_sub(pfelem_mul(r, pfelem_sub(v, x3)), twice(pfelem_mul(s1, j)));
  const PFElem z3 =
      pfelem_mul(pfelem_sub(pfelem_sub(pfelem_sqr(pfelem_add(p.Z, q.Z)), z1z1), z2z2), h);
  return Jac{x3, y3, z3, false};
}

// madd-2007-bl: 7M + 4S, with the exceptional cases.
Jac jac_add_affine(const Jac& p, const PFElem& x2, const PFElem& y2) {
  if (p.inf) return Jac{x2, y2, pfelem_new(std::int64_t{1}), false};
  const PFElem z1z1 = pfelem_sqr(p.Z);
  const PFElem u2 = pfelem_mul(x2, z1z1);
  const PFElem s2 = pfelem_mul(y2, pfelem_mul(p.Z, z1z1));
  const PFElem h = pfelem_sub(u2, p.X);
  const PFElem rr = pfelem_sub(s2, p.Y);
  if (pfelem_is_zero(h)) {
    if (pfelem_is_zero(rr)) return jac_double(p);
    return Jac{};
  }
  const PFElem hh = pfelem_sqr(h);
  const PFElem i = twice(twice(hh));
  const PFElem j = pfelem_mul(h, i);
  const PFElem r = twice(rr);
  const PFElem v = pfelem_mul(p.X, i);
  const PFElem x3 = pfelem_sub(pfelem_sub(pfelem_sqr(r), j), twice(v));
  const PFElem y3 = pfelem_sub(pfelem_mul(r, pfelem_sub(v, x3)), twice(pfelem_mul(p.Y, j)));
  const PFElem z3 = pfelem_sub(pfelem_sub(pfelem_sqr(pfelem_add(p.Z, h)), z1z1), hh);
  return Jac{x3, y3, z3, false};
}

Jac jac_neg(const Jac& p) { return Jac{p.X, pfelem_neg(p.Y), p.Z, p.inf}; }

bool is_minus_three(const PFElem& a) { return a == pfelem_new(std::int64_t{-3}); }

// Digits of the width-w NAF of k, least significant first; returns their count.
// Every nonzero digit is odd and below 2^(w-1) in magnitude.
constexpr std::size_t kMaxDigits = 258;
std::size_t wnaf(const U256& k, unsigned w, std::array<std::int8_t, kMaxDigits>& out) {
  std::array<std::uint64_t, 5> v{k.limb[0], k.limb[1], k.limb[2], k.limb[3], 0};
  auto is_zero = [&] { return (v[0] | v[1] | v[2] | v[3] | v[4]) == 0; };
  const std::int64_t full = std::int64_t{1} << w;
  const std::int64_t half = full >> 1;
  std::size_t n = 0;
  while (!is_zero()) {
    std::int64_t d = 0;
    if (v[0] & 1) {
      d = static_cast<std::int64_t>(v[0] & static_cast<std::uint64_t>(full - 1));
      if (d >= half) d -= full;
      // v -= d
      if (d > 0) {
        std::uint64_t b = static_cast<std::uint64_t>(d);
        for (auto& limb : v) {
          const std::uint64_t old = limb;
          limb -= b;
          b = old < b;
          if (b == 0) break;
        }
      } else {
        std::uint64_t c = static_cast<std::uint64_t>(-d);
        for (auto& limb : v) {
          limb += c;
          c = limb < c;
          if (c == 0) break;
        }
      }
    }
    out[n++] = static_cast<std::int8_t>(d);
    for (std::size_t i = 0; i < 4; ++i) v[i] = v[i] >> 1 | v[i + 1] << 63;
    v[4] >>= 1;
  }
  return n;
}

unsigned window_of(std::size_t table_size) {
  unsigned w = 2;
  while ((std::size_t{1} << (w - 2)) < table_size) ++w;
  return w;
}

constexpr unsigned kVarWindow = 5;  // window of the variable point
constexpr std::size_t kVarTable = std::size_t{1} << (kVarWindow - 2);
constexpr std::size_t kMaxFixed = 4;

}  // namespace

void point_odd_multiples(const Curve& curve, const AffinePoint& p, std::span<AffinePoint> out) {
  if (out.empty()) return;
  ECPFPoint base = point_new(curve, p.x, p.y);
  const ECPFPoint twice_p = point_double(base);
  ECPFPoint cur = base;
  out[0] = p;
  for (std::size_t i = 1; i < out.size(); ++i) {
    cur = point_add(cur, twice_p);
    const auto a = point_affine(cur);
    assert(a.has_value());
    out[i] = *a;
  }
}

ECPFPoint point_mul_sum(const ECPFPoint& p, const U256& k, std::span<const FixedTerm> fixed) {
  const Curve& curve = *p.curve;
  if (!is_minus_three(curve.a) || fixed.size() > kMaxFixed) {
    ECPFPoint r = point_mul(p, k);
    for (const FixedTerm& f : fixed) {
      r = point_add(r, point_mul(point_new(curve, f.table[0].x, f.table[0].y), f.scalar));
    }
    return r;
  }

  // Odd multiples of p, Jacobian.
  std::array<Jac, kVarTable> tp;
  const bool p_inf = point_is_infinity(p);
  if (!p_inf) {
    tp[0] = Jac{p.X, p.Y, p.Z, false};
    const Jac p2 = jac_double(tp[0]);
    for (std::size_t i = 1; i < kVarTable; ++i) tp[i] = jac_add(tp[i - 1], p2);
  }

  std::array<std::int8_t, kMaxDigits> dp{};
  const std::size_t np = p_inf ? 0 : wnaf(k, kVarWindow, dp);
  std::array<std::array<std::int8_t, kMaxDigits>, kMaxFixed> df{};
  std::array<std::size_t, kMaxFixed> nf{};
  std::size_t len = np;
  for (std::size_t t = 0; t < fixed.size(); ++t) {
    nf[t] = wnaf(fixed[t].scalar, window_of(fixed[t].table.size()), df[t]);
    if (nf[t] > len) len = nf[t];
  }

  Jac acc;
  for (std::size_t i = len; i-- > 0;) {
    acc = jac_double(acc);
    if (i < np && dp[i] != 0) {
      const int d = dp[i];
      acc = d > 0 ? jac_add(acc, tp[static_cast<std::size_t>(d / 2)])
                  : jac_add(acc, jac_neg(tp[static_cast<std::size_t>(-d / 2)]));
    }
    for (std::size_t t = 0; t < fixed.size(); ++t) {
      if (i >= nf[t] || df[t][i] == 0) continue;
      const int d = df[t][i];
      const AffinePoint& e = fixed[t].table[static_cast<std::size_t>((d > 0 ? d : -d) / 2)];
      acc = jac_add_affine(acc, e.x, d > 0 ? e.y : pfelem_neg(e.y));
    }
  }
  if (acc.inf) return point_infinity(curve);
  return ECPFPoint{acc.X, acc.Y, acc.Z, &curve};
}

}  // namespace qel::stbsign
