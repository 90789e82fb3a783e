#include "stbsign/math/ec/ecpfpoint.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "stbsign/math/field/pfmul.hpp"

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
// The fast layer: a = -3, infinity as a flag, coordinates below 2^256 reduced
// lazily (pfmul.hpp), the multiplication form M chosen once per call.

namespace {

using field_detail::add_lazy;
using field_detail::halve_lazy;
using field_detail::mul_small_lazy;
using field_detail::sub_lazy;

[[gnu::always_inline]] inline U256 twice_lazy(const U256& a) { return add_lazy(a, a); }
// A lazy value is 0 modulo p when it is 0 or p.
[[gnu::always_inline]] inline bool lazy_is_zero(const U256& a) { return u256_is_zero(a) || a == kPrime; }
PFElem canonical(const U256& a) { return PFElem{field_detail::reduce_once(a)}; }

struct Jac {
  U256 X, Y, Z;
  bool inf = true;
};

constexpr unsigned kVarWindow = 5;  // window of the variable point
constexpr std::size_t kVarTable = std::size_t{1} << (kVarWindow - 2);
constexpr std::size_t kMaxFixed = 4;

// Odd multiples of a point sharing one Z: entry i is the Jacobian point
// (x[i], y[i], z) of (2i + 1) P.
struct SharedZTable {
  std::array<U256, kVarTable> x, y;
  U256 zz, zzz;  // z^2 and z^3
  U256 z;
};

template <class M>
struct Fast {
  // dbl-2001-b scaled by 1/2 (Z3 = Y Z, so X3 and Y3 are a quarter and an
  // eighth of the usual ones): 4M + 4S, with alpha / 2 the only small multiple.
  static void dbl(Jac& p) {
    if (p.inf || lazy_is_zero(p.Y)) {
      p = Jac{};
      return;
    }
    const U256 delta = M::sqr(p.Z);
    const U256 gamma = M::sqr(p.Y);
    const U256 beta = M::mul(p.X, gamma);
    const U256 alpha = halve_lazy(mul_small_lazy(M::mul(sub_lazy(p.X, delta), add_lazy(p.X, delta)), 3));
    const U256 x3 = sub_lazy(M::sqr(alpha), twice_lazy(beta));
    const U256 y3 = sub_lazy(M::mul(alpha, sub_lazy(beta, x3)), M::sqr(gamma));
    p = Jac{x3, y3, M::mul(p.Y, p.Z), false};
  }

  // Jacobian plus affine with Z3 = Z1 H (8M + 3S), with the exceptional
  // cases; the ratio Z3 / Z1 = H goes to `ratio` when asked for.
  static void add_affine(Jac& p, const U256& x2, const U256& y2, U256* ratio = nullptr) {
    if (p.inf) {
      p = Jac{x2, y2, u256_from_u64(1), false};
      return;
    }
    const U256 z1z1 = M::sqr(p.Z);
    const U256 u2 = M::mul(x2, z1z1);
    const U256 s2 = M::mul(y2, M::mul(p.Z, z1z1));
    const U256 h = sub_lazy(u2, p.X);
    const U256 r = sub_lazy(s2, p.Y);
    if (lazy_is_zero(h)) {
      if (ratio != nullptr) *ratio = U256{};
      if (lazy_is_zero(r)) return dbl(p);
      p = Jac{};
      return;
    }
    const U256 hh = M::sqr(h);
    const U256 hhh = M::mul(h, hh);
    const U256 v = M::mul(p.X, hh);
    const U256 x3 = sub_lazy(sub_lazy(M::sqr(r), hhh), twice_lazy(v));
    const U256 y3 = sub_lazy(M::mul(r, sub_lazy(v, x3)), M::mul(p.Y, hhh));
    if (ratio != nullptr) *ratio = h;
    p = Jac{x3, y3, M::mul(p.Z, h), false};
  }

  // Jacobian plus a second point (x2, y2, z) whose z is shared with a table
  // (z^2 and z^3 precomputed): 11M + 3S, with the exceptional cases.
  static void add_shared_z(Jac& p, const U256& x2, const U256& y2, const SharedZTable& t) {
    if (p.inf) {
      p = Jac{x2, y2, t.z, false};
      return;
    }
    const U256 z1z1 = M::sqr(p.Z);
    const U256 u1 = M::mul(p.X, t.zz);
    const U256 u2 = M::mul(x2, z1z1);
    const U256 s1 = M::mul(p.Y, t.zzz);
    const U256 s2 = M::mul(y2, M::mul(p.Z, z1z1));
    const U256 h = sub_lazy(u2, u1);
    const U256 r = sub_lazy(s2, s1);
    if (lazy_is_zero(h)) {
      if (lazy_is_zero(r)) return dbl(p);
      p = Jac{};
      return;
    }
    const U256 hh = M::sqr(h);
    const U256 hhh = M::mul(h, hh);
    const U256 v = M::mul(u1, hh);
    const U256 x3 = sub_lazy(sub_lazy(M::sqr(r), hhh), twice_lazy(v));
    const U256 y3 = sub_lazy(M::mul(r, sub_lazy(v, x3)), M::mul(s1, hhh));
    p = Jac{x3, y3, M::mul(M::mul(p.Z, t.z), h), false};
  }

  // The odd multiples P, 3P, 5P, ... with one shared Z. With D = 2P, on the
  // isomorphic curve scaled by D's Z the point D is affine, so the multiples
  // follow by mixed additions; a backward pass over the Z ratios then brings
  // all to the last one's Z. False in an exceptional case (never for a point
  // of the curve, whose order is prime and large).
  static bool odd_multiples(const Jac& p, SharedZTable& t) {
    Jac d = p;
    dbl(d);
    if (d.inf) return false;
    const U256 zd2 = M::sqr(d.Z);
    Jac cur{M::mul(p.X, zd2), M::mul(p.Y, M::mul(zd2, d.Z)), p.Z, false};
    std::array<U256, kVarTable> ratio{};
    std::array<U256, kVarTable> xs, ys;
    xs[0] = cur.X;
    ys[0] = cur.Y;
    for (std::size_t i = 1; i < kVarTable; ++i) {
      add_affine(cur, d.X, d.Y, &ratio[i]);
      if (cur.inf || lazy_is_zero(ratio[i])) return false;
      xs[i] = cur.X;
      ys[i] = cur.Y;
    }
    constexpr std::size_t last = kVarTable - 1;
    t.x[last] = xs[last];
    t.y[last] = ys[last];
    U256 f = ratio[last];  // Z_last / Z_i, for i from last - 1 down
    for (std::size_t i = last; i-- > 0;) {
      const U256 f2 = M::sqr(f);
      t.x[i] = M::mul(xs[i], f2);
      t.y[i] = M::mul(ys[i], M::mul(f2, f));
      if (i > 0) f = M::mul(f, ratio[i]);
    }
    t.z = M::mul(cur.Z, d.Z);
    t.zz = M::sqr(t.z);
    t.zzz = M::mul(t.zz, t.z);
    return true;
  }
};

bool is_minus_three(const PFElem& a) { return a == pfelem_new(std::int64_t{-3}); }

// Digits of the width-w NAF of k, least significant first; returns their count.
// Every nonzero digit is odd and below 2^(w-1) in magnitude. k is read a window
// at a time with a carry instead of being rewritten; the bits that equal the
// carry give zero digits and are skipped a word at a time. Positions up to
// the returned count are written.
constexpr std::size_t kMaxDigits = 258;
using Digit = std::int16_t;  // windows up to 16 bits
std::size_t wnaf(const U256& k, unsigned w, std::array<Digit, kMaxDigits>& out) {
  // The 64 bits of k from position `bit` on, zero above 2^256.
  auto bits64 = [&k](unsigned bit) -> std::uint64_t {
    const unsigned i = bit / 64, s = bit % 64;
    if (i >= 4) return 0;
    std::uint64_t v = k.limb[i] >> s;
    if (s != 0 && i < 3) v |= k.limb[i + 1] << (64 - s);
    return v;
  };
  // One bit above k's top bit is zero, so no carry is left past it.
  const unsigned len = u256_bit_length(k) + 1;
  std::fill_n(out.begin(), len, Digit{0});
  std::size_t n = 0;
  std::uint64_t carry = 0;
  unsigned bit = 0;
  while (bit < len) {
    const std::uint64_t differs = bits64(bit) ^ (0 - carry);
    if (differs == 0) {
      bit += 64;
      continue;
    }
    bit += static_cast<unsigned>(__builtin_ctzll(differs));
    if (bit >= len) break;
    const unsigned now = w < len - bit ? w : len - bit;
    std::int64_t word = static_cast<std::int64_t>((bits64(bit) & ((std::uint64_t{1} << now) - 1)) + carry);
    carry = static_cast<std::uint64_t>(word >> (w - 1)) & 1;
    word -= static_cast<std::int64_t>(carry << w);
    out[bit] = static_cast<Digit>(word);
    n = bit + 1;
    bit += now;
  }
  return n;
}

unsigned window_of(std::size_t table_size) {
  unsigned w = 2;
  while ((std::size_t{1} << (w - 2)) < table_size) ++w;
  return w;
}

ECPFPoint plain_mul_sum(const ECPFPoint& p, const U256& k, std::span<const FixedTerm> fixed) {
  const Curve& curve = *p.curve;
  ECPFPoint r = point_mul(p, k);
  for (const FixedTerm& f : fixed) {
    r = point_add(r, point_mul(point_new(curve, f.table[0].x, f.table[0].y), f.scalar));
  }
  return r;
}

template <class M>
ECPFPoint fast_mul_sum(const ECPFPoint& p, const U256& k, std::span<const FixedTerm> fixed) {
  const Curve& curve = *p.curve;
  SharedZTable tp;
  const bool p_inf = point_is_infinity(p);
  if (!p_inf && !Fast<M>::odd_multiples(Jac{p.X.value, p.Y.value, p.Z.value, false}, tp)) {
    return plain_mul_sum(p, k, fixed);
  }

  std::array<Digit, kMaxDigits> dp;
  const std::size_t np = p_inf ? 0 : wnaf(k, kVarWindow, dp);
  std::array<std::array<Digit, kMaxDigits>, kMaxFixed> df;
  std::array<std::size_t, kMaxFixed> nf{};
  std::size_t len = np;
  for (std::size_t t = 0; t < fixed.size(); ++t) {
    nf[t] = wnaf(fixed[t].scalar, window_of(fixed[t].table.size()), df[t]);
    if (nf[t] > len) len = nf[t];
  }

  Jac acc;
  for (std::size_t i = len; i-- > 0;) {
    Fast<M>::dbl(acc);
    if (i < np && dp[i] != 0) {
      const int d = dp[i];
      const std::size_t e = static_cast<std::size_t>((d > 0 ? d : -d) / 2);
      const U256 y = d > 0 ? tp.y[e] : sub_lazy(U256{}, tp.y[e]);
      Fast<M>::add_shared_z(acc, tp.x[e], y, tp);
    }
    for (std::size_t t = 0; t < fixed.size(); ++t) {
      if (i >= nf[t] || df[t][i] == 0) continue;
      const int d = df[t][i];
      const AffinePoint& e = fixed[t].table[static_cast<std::size_t>((d > 0 ? d : -d) / 2)];
      Fast<M>::add_affine(acc, e.x.value, d > 0 ? e.y.value : pfelem_neg(e.y).value);
    }
  }
  if (acc.inf) return point_infinity(curve);
  return ECPFPoint{canonical(acc.X), canonical(acc.Y), canonical(acc.Z), &curve};
}

}  // namespace

void point_odd_multiples(const Curve& curve, const AffinePoint& p, std::span<AffinePoint> out) {
  if (out.empty()) return;
  ECPFPoint cur = point_new(curve, p.x, p.y);
  const ECPFPoint twice_p = point_double(cur);
  out[0] = p;
  // The Jacobian multiples go affine a batch at a time with one inversion per
  // batch (Montgomery's trick): prefix[i] is the product of the batch's Z up
  // to entry i. A batch bounds the stack the Z values take.
  constexpr std::size_t kBatch = 64;
  std::array<PFElem, kBatch> z, prefix;
  for (std::size_t from = 1; from < out.size(); from += kBatch) {
    const std::size_t n = std::min(kBatch, out.size() - from);
    for (std::size_t i = 0; i < n; ++i) {
      cur = point_add(cur, twice_p);
      out[from + i] = AffinePoint{cur.X, cur.Y};
      z[i] = cur.Z;
      prefix[i] = i == 0 ? z[0] : pfelem_mul(prefix[i - 1], z[i]);
    }
    const auto inv = pfelem_inverse(prefix[n - 1]);
    assert(inv.has_value());  // a Z of 0 arises only from points off the curve
    PFElem u = inv.value_or(PFElem{});  // 1 / (z[0] ... z[i]) for i from n - 1 down
    for (std::size_t i = n; i-- > 0;) {
      const PFElem zi = i == 0 ? u : pfelem_mul(u, prefix[i - 1]);
      if (i > 0) u = pfelem_mul(u, z[i]);
      const PFElem zi2 = pfelem_sqr(zi);
      AffinePoint& e = out[from + i];
      e = AffinePoint{pfelem_mul(e.x, zi2), pfelem_mul(e.y, pfelem_mul(zi2, zi))};
    }
  }
}

ECPFPoint point_mul_sum(const ECPFPoint& p, const U256& k, std::span<const FixedTerm> fixed,
                        MulPath path) {
  if (!is_minus_three(p.curve->a) || fixed.size() > kMaxFixed) return plain_mul_sum(p, k, fixed);
#if defined(QEL_STBSIGN_HAVE_MULX_ADX)
  if (path == MulPath::adx) return fast_mul_sum<MulAdx>(p, k, fixed);
#endif
  (void)path;
  return fast_mul_sum<MulPortable>(p, k, fixed);
}

ECPFPoint point_mul_sum(const ECPFPoint& p, const U256& k, std::span<const FixedTerm> fixed) {
  return point_mul_sum(p, k, fixed, mul_path_of_cpu());
}

}  // namespace qel::stbsign
