#include "stbsign/math/field/pfelem.hpp"

namespace qel::stbsign {

U256 u256_from_le_bytes(std::span<const std::uint8_t> bytes) {
  U256 r;
  const std::size_t n = bytes.size() < 32 ? bytes.size() : 32;
  for (std::size_t i = 0; i < n; ++i) {
    r.limb[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  }
  return r;
}

std::array<std::uint8_t, 32> u256_to_le_bytes(const U256& a) {
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    out[i] = static_cast<std::uint8_t>(a.limb[i / 8] >> (8 * (i % 8)));
  }
  return out;
}

namespace {

U256 shl(const U256& a, unsigned n) {
  U256 r;
  const unsigned w = n / 64, b = n % 64;
  for (int i = 3; i >= 0; --i) {
    const int src = i - static_cast<int>(w);
    if (src < 0) continue;
    std::uint64_t v = a.limb[static_cast<std::size_t>(src)] << b;
    if (b != 0 && src >= 1) v |= a.limb[static_cast<std::size_t>(src - 1)] >> (64 - b);
    r.limb[static_cast<std::size_t>(i)] = v;
  }
  return r;
}

U256 shr1(const U256& a) {
  return U256{{a.limb[0] >> 1 | a.limb[1] << 63, a.limb[1] >> 1 | a.limb[2] << 63,
               a.limb[2] >> 1 | a.limb[3] << 63, a.limb[3] >> 1}};
}

U256 mul_low(const U256& a, const U256& b) {
  const U512 w = u256_mul_wide(a, b);
  return U256{{w.limb[0], w.limb[1], w.limb[2], w.limb[3]}};
}

// u - w for signed values whose result magnitude stays below 2^256.
SInt sub_signed(const SInt& u, const SInt& w) {
  std::uint64_t flag = 0;
  if (u.neg != w.neg) {
    return SInt{u256_add(u.mag, w.mag, flag), u.neg};  // |u| + |w|, sign of u
  }
  if (u256_cmp(u.mag, w.mag) >= 0) {
    const U256 m = u256_sub(u.mag, w.mag, flag);
    return SInt{m, u.neg && !u256_is_zero(m)};
  }
  return SInt{u256_sub(w.mag, u.mag, flag), !u.neg};
}

// 189^-1 modulo 2^64, by Newton's iteration (each step doubles the correct bits).
constexpr std::uint64_t inverse_189() {
  std::uint64_t inv = 1;
  for (int i = 0; i < 6; ++i) inv *= 2 - kPrimeDelta * inv;
  return inv;
}
static_assert(inverse_189() * kPrimeDelta == 1);

// x / 2^k modulo p for x < p and 0 < k < 64. Since p = -189 (mod 2^64),
// m = x / 189 (mod 2^k) makes x + m p a multiple of 2^k, and
// (x + m p) / 2^k is below p.
U256 div_pow2(const U256& x, unsigned k) {
  const std::uint64_t m = (x.limb[0] * inverse_189()) & ((std::uint64_t{1} << k) - 1);
  // x + m p = x + m 2^256 - 189 m, five limbs
  const u128 m189 = static_cast<u128>(m) * kPrimeDelta;
  std::array<std::uint64_t, 5> w{};
  unsigned char c = field_detail::subb(0, x.limb[0], static_cast<std::uint64_t>(m189), w[0]);
  c = field_detail::subb(c, x.limb[1], static_cast<std::uint64_t>(m189 >> 64), w[1]);
  c = field_detail::subb(c, x.limb[2], 0, w[2]);
  c = field_detail::subb(c, x.limb[3], 0, w[3]);
  w[4] = m - c;
  U256 r;
  for (std::size_t i = 0; i < 4; ++i) r.limb[i] = w[i] >> k | w[i + 1] << (64 - k);
  return r;
}

// The number of trailing zero bits of the even u > 0, at most 63.
unsigned even_shift(const U256& u) {
  return u.limb[0] == 0 ? 63 : static_cast<unsigned>(__builtin_ctzll(u.limb[0]));
}

// u >> k for 0 < k < 64.
void shift_right(U256& u, unsigned k) {
  for (std::size_t i = 0; i < 3; ++i) u.limb[i] = u.limb[i] >> k | u.limb[i + 1] << (64 - k);
  u.limb[3] >>= k;
}

// The cofactors of the inversion, below 2p: five limbs.
using Cofactor = std::array<std::uint64_t, 5>;

// a << k for 0 < k < 64.
void shift_left(Cofactor& a, unsigned k) {
  for (std::size_t i = 4; i > 0; --i) a[i] = a[i] << k | a[i - 1] >> (64 - k);
  a[0] <<= k;
}

void add_to(Cofactor& a, const Cofactor& b) {
  unsigned char c = 0;
  for (std::size_t i = 0; i < 5; ++i) c = field_detail::addc(c, a[i], b[i], a[i]);
}

}  // namespace

std::pair<U256, U256> u256_divmod(const U256& a, const U256& m) {
  if (u256_cmp(a, m) < 0) return {U256{}, a};
  const unsigned shift = u256_bit_length(a) - u256_bit_length(m);
  U256 d = shl(m, shift);
  U256 q, r = a;
  for (int s = static_cast<int>(shift); s >= 0; --s) {
    if (u256_cmp(r, d) >= 0) {
      std::uint64_t borrow = 0;
      r = u256_sub(r, d, borrow);
      q.limb[static_cast<std::size_t>(s) / 64] |= std::uint64_t{1} << (s % 64);
    }
    d = shr1(d);
  }
  return {q, r};
}

PFElem pfelem_from_le_bytes(std::span<const std::uint8_t> bytes) {
  // Horner's rule over 32-byte chunks from the most significant one:
  // v <- v * 2^256 + chunk (mod p).
  const std::size_t chunks = (bytes.size() + 31) / 32;
  U256 v;
  for (std::size_t c = chunks; c-- > 0;) {
    const std::size_t from = 32 * c;
    const std::size_t len = bytes.size() - from < 32 ? bytes.size() - from : 32;
    const U256 chunk = u256_from_le_bytes(bytes.subspan(from, len));
    U512 w;
    for (int i = 0; i < 4; ++i) {
      w.limb[static_cast<std::size_t>(i)] = chunk.limb[static_cast<std::size_t>(i)];
      w.limb[static_cast<std::size_t>(4 + i)] = v.limb[static_cast<std::size_t>(i)];
    }
    v = pfelem_new(w).value;
  }
  return PFElem{v};
}

std::optional<PFElem> pfelem_inverse(const PFElem& x) {
  if (pfelem_is_zero(x)) return std::nullopt;
  // Kaliski's almost inverse, variable-time (the values are public): with
  // s u + r v = p throughout, the larger of the odd u, v loses the smaller and
  // is halved, runs of halvings taken a word's trailing zeros at a time, until
  // v = 0; then p - r = x^-1 2^k (mod p) with r below 2p, and k halvings
  // modulo p remain.
  U256 u = kPrime, v = x.value;
  Cofactor r{}, s{1, 0, 0, 0, 0};
  unsigned k = 0;
  while (!u256_is_zero(v)) {
    std::uint64_t borrow = 0;
    if ((u.limb[0] & 1) == 0) {
      const unsigned t = even_shift(u);
      shift_right(u, t);
      shift_left(s, t);
      k += t;
    } else if ((v.limb[0] & 1) == 0) {
      const unsigned t = even_shift(v);
      shift_right(v, t);
      shift_left(r, t);
      k += t;
    } else if (u256_cmp(u, v) > 0) {
      u = u256_sub(u, v, borrow);
      shift_right(u, 1);
      add_to(r, s);
      shift_left(s, 1);
      ++k;
    } else {
      v = u256_sub(v, u, borrow);
      shift_right(v, 1);
      add_to(s, r);
      shift_left(r, 1);
      ++k;
    }
  }
  // r mod p: r is below 2p, so one subtraction of p at most.
  U256 rr{{r[0], r[1], r[2], r[3]}};
  std::uint64_t borrow = 0;
  const U256 less = u256_sub(rr, kPrime, borrow);
  if (r[4] != 0 || borrow == 0) rr = less;
  U256 inv = u256_sub(kPrime, rr, borrow);
  for (; k > 0;) {
    const unsigned t = k < 63 ? k : 63;
    inv = div_pow2(inv, t);
    k -= t;
  }
  return PFElem{inv};
}

std::pair<SInt, SInt> egcd_step(const U256& quotient, const std::pair<SInt, SInt>& uv) {
  const SInt& u = uv.first;
  const SInt& v = uv.second;
  const SInt qv{mul_low(quotient, v.mag), v.neg && !u256_is_zero(v.mag)};
  return {v, sub_signed(u, qv)};
}

std::optional<U256> modinverse(const U256& a, const U256& m) {
  if (u256_is_zero(m)) return std::nullopt;
  std::pair<SInt, SInt> r{SInt{a}, SInt{m}};
  std::pair<SInt, SInt> s{SInt{u256_from_u64(1)}, SInt{}};
  std::pair<SInt, SInt> t{SInt{}, SInt{u256_from_u64(1)}};
  while (!u256_is_zero(r.second.mag)) {
    // Remainders stay non-negative, so the quotient of magnitudes is the
    // quotient truncated toward zero.
    const U256 k = u256_divmod(r.first.mag, r.second.mag).first;
    r = egcd_step(k, r);
    s = egcd_step(k, s);
    t = egcd_step(k, t);
  }
  if (r.first.neg) {
    r.first.neg = false;
    s.first.neg = !s.first.neg && !u256_is_zero(s.first.mag);
    t.first.neg = !t.first.neg && !u256_is_zero(t.first.mag);
  }
  if (r.first.mag != u256_from_u64(1)) return std::nullopt;
  // ((s0 mod m) + m) mod m, the remainder with the sign of the dividend.
  const U256 rem = u256_divmod(s.first.mag, m).second;
  if (s.first.neg && !u256_is_zero(rem)) {
    std::uint64_t borrow = 0;
    return u256_sub(m, rem, borrow);
  }
  return rem;
}

}  // namespace qel::stbsign
