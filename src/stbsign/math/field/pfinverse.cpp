// Field inversion modulo p by the safegcd algorithm of Bernstein and Yang in its
// variable-time form (the values inverted are public): batches of 62 divsteps
// run on the low words of f and g alone, each batch's 2x2 transition matrix is
// then applied to the full f, g and to the cofactors d, e, until g is 0. The
// numbers are held as five signed limbs of 62 bits.
#include <cstdint>

#include "stbsign/math/field/pfelem.hpp"

namespace qel::stbsign {

namespace {

__extension__ typedef __int128 i128;

constexpr std::uint64_t kM62 = ~0ull >> 2;

struct Signed62 {
  std::int64_t v[5];
};

// p = 2^256 - 189 = -189 + 256 * 2^248.
constexpr Signed62 kModulus{{-189, 0, 0, 0, 256}};

// p^-1 modulo 2^62: p = -189 (mod 2^62).
constexpr std::uint64_t modulus_inv62() {
  std::uint64_t inv = 1;  // 189^-1 modulo 2^64 by Newton's iteration
  for (int i = 0; i < 6; ++i) inv *= 2 - kPrimeDelta * inv;
  return (0 - inv) & kM62;
}
static_assert(((static_cast<std::uint64_t>(kModulus.v[0]) * modulus_inv62()) & kM62) == 1);

struct Trans2x2 {
  std::int64_t u, v, q, r;
};

// Up to 62 divsteps on the low words f0 (odd) and g0; returns the new eta and
// the matrix that maps (f, g) to (f, g) after them, times 2^62.
std::int64_t divsteps_62_var(std::int64_t eta, std::uint64_t f0, std::uint64_t g0, Trans2x2& t) {
  std::uint64_t u = 1, v = 0, q = 0, r = 1;
  std::uint64_t f = f0, g = g0, m;
  std::uint32_t w;
  int i = 62, limit, zeros;
  for (;;) {
    // Every zero bit at the bottom of g is one divstep that only halves g.
    zeros = __builtin_ctzll(g | (~0ull << i));
    g >>= zeros;
    u <<= zeros;
    v <<= zeros;
    eta -= zeros;
    i -= zeros;
    if (i == 0) break;
    // g is odd now.
    if (eta < 0) {
      std::uint64_t tmp;
      eta = -eta;
      tmp = f;
      f = g;
      g = 0 - tmp;
      tmp = u;
      u = q;
      q = 0 - tmp;
      tmp = v;
      v = r;
      r = 0 - tmp;
      // Cancel up to 6 bottom bits of g at once: w = -g / f modulo 2^limit.
      limit = (static_cast<int>(eta) + 1) > i ? i : (static_cast<int>(eta) + 1);
      m = (~0ull >> (64 - limit)) & 63u;
      w = static_cast<std::uint32_t>((f * g * (f * f - 2)) & m);
    } else {
      // Up to 4 bits.
      limit = (static_cast<int>(eta) + 1) > i ? i : (static_cast<int>(eta) + 1);
      m = (~0ull >> (64 - limit)) & 15u;
      w = static_cast<std::uint32_t>(f + (((f + 1) & 4) << 1));
      w = static_cast<std::uint32_t>((0 - w * g) & m);
    }
    g += f * w;
    q += u * w;
    r += v * w;
  }
  t = Trans2x2{static_cast<std::int64_t>(u), static_cast<std::int64_t>(v),
               static_cast<std::int64_t>(q), static_cast<std::int64_t>(r)};
  return eta;
}

// (d, e) <- t (d, e) / 2^62 modulo p, adding the multiples of p that make the
// division exact; d and e stay in (-2p, p).
void update_de(Signed62& d, Signed62& e, const Trans2x2& t) {
  const std::int64_t u = t.u, v = t.v, q = t.q, r = t.r;
  const std::int64_t sd = d.v[4] >> 63, se = e.v[4] >> 63;
  std::int64_t md = (u & sd) + (v & se);
  std::int64_t me = (q & sd) + (r & se);
  i128 cd = static_cast<i128>(u) * d.v[0] + static_cast<i128>(v) * e.v[0];
  i128 ce = static_cast<i128>(q) * d.v[0] + static_cast<i128>(r) * e.v[0];
  md -= static_cast<std::int64_t>((modulus_inv62() * static_cast<std::uint64_t>(cd) +
                                   static_cast<std::uint64_t>(md)) & kM62);
  me -= static_cast<std::int64_t>((modulus_inv62() * static_cast<std::uint64_t>(ce) +
                                   static_cast<std::uint64_t>(me)) & kM62);
  cd += static_cast<i128>(kModulus.v[0]) * md;
  ce += static_cast<i128>(kModulus.v[0]) * me;
  cd >>= 62;
  ce >>= 62;
  for (int i = 1; i < 4; ++i) {  // modulus limbs 1 to 3 are zero
    cd += static_cast<i128>(u) * d.v[i] + static_cast<i128>(v) * e.v[i];
    ce += static_cast<i128>(q) * d.v[i] + static_cast<i128>(r) * e.v[i];
    d.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) & kM62);
    cd >>= 62;
    e.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(ce) & kM62);
    ce >>= 62;
  }
  cd += static_cast<i128>(u) * d.v[4] + static_cast<i128>(v) * e.v[4];
  ce += static_cast<i128>(q) * d.v[4] + static_cast<i128>(r) * e.v[4];
  cd += static_cast<i128>(kModulus.v[4]) * md;
  ce += static_cast<i128>(kModulus.v[4]) * me;
  d.v[3] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) & kM62);
  cd >>= 62;
  e.v[3] = static_cast<std::int64_t>(static_cast<std::uint64_t>(ce) & kM62);
  ce >>= 62;
  d.v[4] = static_cast<std::int64_t>(cd);
  e.v[4] = static_cast<std::int64_t>(ce);
}

// (f, g) <- t (f, g) / 2^62 over the len lowest limbs (the division is exact).
void update_fg(int len, Signed62& f, Signed62& g, const Trans2x2& t) {
  const std::int64_t u = t.u, v = t.v, q = t.q, r = t.r;
  i128 cf = static_cast<i128>(u) * f.v[0] + static_cast<i128>(v) * g.v[0];
  i128 cg = static_cast<i128>(q) * f.v[0] + static_cast<i128>(r) * g.v[0];
  cf >>= 62;
  cg >>= 62;
  for (int i = 1; i < len; ++i) {
    cf += static_cast<i128>(u) * f.v[i] + static_cast<i128>(v) * g.v[i];
    cg += static_cast<i128>(q) * f.v[i] + static_cast<i128>(r) * g.v[i];
    f.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cf) & kM62);
    cf >>= 62;
    g.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cg) & kM62);
    cg >>= 62;
  }
  f.v[len - 1] = static_cast<std::int64_t>(cf);
  g.v[len - 1] = static_cast<std::int64_t>(cg);
}

// r in (-2p, p) times the sign of `sign`, brought into [0, p).
void normalize(Signed62& r, std::int64_t sign) {
  const std::int64_t m62 = static_cast<std::int64_t>(kM62);
  std::int64_t* x = r.v;
  std::int64_t cond_add = x[4] >> 63;
  for (int i = 0; i < 5; ++i) x[i] += kModulus.v[i] & cond_add;
  const std::int64_t cond_negate = sign >> 63;
  for (int i = 0; i < 5; ++i) x[i] = (x[i] ^ cond_negate) - cond_negate;
  for (int i = 0; i < 4; ++i) {
    x[i + 1] += x[i] >> 62;
    x[i] &= m62;
  }
  cond_add = x[4] >> 63;
  for (int i = 0; i < 5; ++i) x[i] += kModulus.v[i] & cond_add;
  for (int i = 0; i < 4; ++i) {
    x[i + 1] += x[i] >> 62;
    x[i] &= m62;
  }
}

Signed62 to_signed62(const U256& a) {
  const auto& l = a.limb;
  return Signed62{{static_cast<std::int64_t>(l[0] & kM62),
                   static_cast<std::int64_t>((l[0] >> 62 | l[1] << 2) & kM62),
                   static_cast<std::int64_t>((l[1] >> 60 | l[2] << 4) & kM62),
                   static_cast<std::int64_t>((l[2] >> 58 | l[3] << 6) & kM62),
                   static_cast<std::int64_t>(l[3] >> 56)}};
}

U256 from_signed62(const Signed62& a) {  // limbs in [0, 2^62), value below 2^256
  const auto v = [&](int i) { return static_cast<std::uint64_t>(a.v[i]); };
  return U256{{v(0) | v(1) << 62, v(1) >> 2 | v(2) << 60, v(2) >> 4 | v(3) << 58,
               v(3) >> 6 | v(4) << 56}};
}

}  // namespace

std::optional<PFElem> pfelem_inverse(const PFElem& x) {
  if (pfelem_is_zero(x)) return std::nullopt;
  Signed62 d{{0, 0, 0, 0, 0}}, e{{1, 0, 0, 0, 0}};
  Signed62 f = kModulus, g = to_signed62(x.value);
  std::int64_t eta = -1;
  int len = 5;
  for (;;) {
    Trans2x2 t;
    eta = divsteps_62_var(eta, static_cast<std::uint64_t>(f.v[0]), static_cast<std::uint64_t>(g.v[0]), t);
    update_de(d, e, t);
    update_fg(len, f, g, t);
    if (g.v[0] == 0) {
      std::int64_t cond = 0;
      for (int j = 1; j < len; ++j) cond |= g.v[j];
      if (cond == 0) break;
    }
    // Drop the top limbs of f and g once both are 0 or -1 there.
    const std::int64_t fn = f.v[len - 1], gn = g.v[len - 1];
    std::int64_t cond = (static_cast<std::int64_t>(len) - 2) >> 63;
    cond |= fn ^ (fn >> 63);
    cond |= gn ^ (gn >> 63);
    if (cond == 0) {
      f.v[len - 2] = static_cast<std::int64_t>(static_cast<std::uint64_t>(f.v[len - 2]) |
                                               static_cast<std::uint64_t>(fn) << 62);
      g.v[len - 2] = static_cast<std::int64_t>(static_cast<std::uint64_t>(g.v[len - 2]) |
                                               static_cast<std::uint64_t>(gn) << 62);
      --len;
    }
  }
  // g = 0 and f = +-gcd = +-1: d times the sign of f is the inverse.
  normalize(d, f.v[len - 1]);
  return PFElem{from_signed62(d)};
}

}  // namespace qel::stbsign
