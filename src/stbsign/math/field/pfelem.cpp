/*
 * Converts 256-bit integers to and from little-endian bytes, divides them by shift and subtract,
 * and inverts modulo any m by extended Euclid. The inversion loop takes each quotient from the
 * division and passes it to one step function that advances remainders and cofactors alike, as
 * sign and magnitude. Byte strings become field elements in chunks, through the same byte reader
 * and the field's wide reduction.
 */
#include "stbsign/math/field/pfelem.hpp"

namespace qel::stbsign {

// Bytes past the 32nd are ignored; an empty span gives 0.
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
    // For b = 0 the right shift would be by 64, which is undefined, so the limb then moves whole.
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

}  // namespace

std::pair<U256, U256> u256_divmod(const U256& a, const U256& m) {
  if (u256_cmp(a, m) < 0) return {U256{}, a};
  const unsigned shift = u256_bit_length(a) - u256_bit_length(m);
  // Aligning the top bits keeps d within 256 bits and r < 2d before each step, so one subtraction
  // per bit is enough. For 13 / 3, d runs 12, 6, 3 and only 12 is subtracted: q = 4, r = 1.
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
    // Reducing after each chunk keeps v in four limbs, so the next v * 2^256 + chunk fits in w.
    v = pfelem_new(w).value;
  }
  return PFElem{v};
}

std::pair<SInt, SInt> egcd_step(const U256& quotient, const std::pair<SInt, SInt>& uv) {
  const SInt& u = uv.first;
  const SInt& v = uv.second;
  // Within modinverse the low 256 bits are the whole product: it is at most the previous
  // remainder, and cofactors stay within max(a, m).
  const SInt qv{mul_low(quotient, v.mag), v.neg && !u256_is_zero(v.mag)};
  return {v, sub_signed(u, qv)};
}

std::optional<U256> modinverse(const U256& a, const U256& m) {
  if (u256_is_zero(m)) return std::nullopt;
  std::pair<SInt, SInt> r{SInt{a}, SInt{m}};
  std::pair<SInt, SInt> s{SInt{u256_from_u64(1)}, SInt{}};
  std::pair<SInt, SInt> t{SInt{}, SInt{u256_from_u64(1)}};
  // Each step keeps r.first = s.first * a + t.first * m. For a = 3, m = 7 the quotients are 0, 2,
  // 3 and s.first ends at -2, giving 7 - 2 = 5; 3 * 5 = 1 (mod 7).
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
  // A zero remainder is returned as it is, since m - 0 would fall outside [0, m).
  if (s.first.neg && !u256_is_zero(rem)) {
    std::uint64_t borrow = 0;
    return u256_sub(m, rem, borrow);
  }
  return rem;
}

}  // namespace qel::stbsign
