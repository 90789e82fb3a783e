// Fixed-width integers of at most 256 bits and elements of the prime field
// modulo p = 2^256 - 189, the field of bign-curve256v1.
//
// U256 is an unsigned integer in four 64-bit limbs, least significant first.
// PFElem holds a value always reduced into [0, p); every operation that yields
// a field element reduces fully. Reduction uses 2^256 = 189 (mod p). Nothing
// here is constant-time: it serves the verification of public values only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <span>
#include <string_view>
#include <utility>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace qel::stbsign {

__extension__ typedef unsigned __int128 u128;

namespace field_detail {

// out = a + b + c, returning the carry out (c is 0 or 1).
constexpr unsigned char addc(unsigned char c, std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    unsigned long long o;
    c = _addcarry_u64(c, a, b, &o);
    out = o;
    return c;
  }
#endif
  const u128 sum = static_cast<u128>(a) + b + c;
  out = static_cast<std::uint64_t>(sum);
  return static_cast<unsigned char>(sum >> 64);
}

// out = a - b - c, returning the borrow out (c is 0 or 1).
constexpr unsigned char subb(unsigned char c, std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    unsigned long long o;
    c = _subborrow_u64(c, a, b, &o);
    out = o;
    return c;
  }
#endif
  const u128 diff = static_cast<u128>(a) - b - c;
  out = static_cast<std::uint64_t>(diff);
  return static_cast<unsigned char>((diff >> 64) & 1);
}

// (c2, c1, c0) += a * b
constexpr void muladd(std::uint64_t a, std::uint64_t b, std::uint64_t& c0, std::uint64_t& c1,
                      std::uint64_t& c2) {
  const u128 t = static_cast<u128>(a) * b;
  const u128 acc = ((static_cast<u128>(c1) << 64) | c0) + t;
  c2 += acc < t;
  c0 = static_cast<std::uint64_t>(acc);
  c1 = static_cast<std::uint64_t>(acc >> 64);
}

// (c2, c1, c0) += 2 * a * b
constexpr void muladd2(std::uint64_t a, std::uint64_t b, std::uint64_t& c0, std::uint64_t& c1,
                       std::uint64_t& c2) {
  const u128 t = static_cast<u128>(a) * b;
  c2 += t >> 127;
  const u128 t2 = t << 1;
  const u128 acc = ((static_cast<u128>(c1) << 64) | c0) + t2;
  c2 += acc < t2;
  c0 = static_cast<std::uint64_t>(acc);
  c1 = static_cast<std::uint64_t>(acc >> 64);
}

}  // namespace field_detail

struct U256 {
  std::array<std::uint64_t, 4> limb{};  // little-endian limbs

  friend constexpr bool operator==(const U256&, const U256&) = default;
};

// A product of two U256, eight limbs.
struct U512 {
  std::array<std::uint64_t, 8> limb{};
};

constexpr bool u256_is_zero(const U256& a) {
  return (a.limb[0] | a.limb[1] | a.limb[2] | a.limb[3]) == 0;
}

// -1, 0 or 1 as a is below, equal to or above b.
constexpr int u256_cmp(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// a + b modulo 2^256; the carry out is written to `carry`.
constexpr U256 u256_add(const U256& a, const U256& b, std::uint64_t& carry) {
  U256 r;
  unsigned char c = field_detail::addc(0, a.limb[0], b.limb[0], r.limb[0]);
  c = field_detail::addc(c, a.limb[1], b.limb[1], r.limb[1]);
  c = field_detail::addc(c, a.limb[2], b.limb[2], r.limb[2]);
  c = field_detail::addc(c, a.limb[3], b.limb[3], r.limb[3]);
  carry = c;
  return r;
}

// a - b modulo 2^256; the borrow out (1 when a < b) is written to `borrow`.
constexpr U256 u256_sub(const U256& a, const U256& b, std::uint64_t& borrow) {
  U256 r;
  unsigned char c = field_detail::subb(0, a.limb[0], b.limb[0], r.limb[0]);
  c = field_detail::subb(c, a.limb[1], b.limb[1], r.limb[1]);
  c = field_detail::subb(c, a.limb[2], b.limb[2], r.limb[2]);
  c = field_detail::subb(c, a.limb[3], b.limb[3], r.limb[3]);
  borrow = c;
  return r;
}

// (a + b) mod m for a < m, b < 2^256 and m > 0: the reduction modulo the
// group order q that verification and the tests' signer share.
constexpr U256 u256_add_mod(const U256& a, const U256& b, const U256& m) {
  std::uint64_t carry = 0;
  U256 v = u256_add(a, b, carry);
  while (carry != 0 || u256_cmp(v, m) >= 0) {
    std::uint64_t borrow = 0;
    v = u256_sub(v, m, borrow);
    carry -= borrow;
  }
  return v;
}

constexpr U256 u256_from_u64(std::uint64_t v) { return U256{{v, 0, 0, 0}}; }

constexpr bool u256_bit(const U256& a, unsigned i) { return (a.limb[i / 64] >> (i % 64)) & 1; }

// Number of significant bits (0 for zero).
constexpr unsigned u256_bit_length(const U256& a) {
  for (int i = 3; i >= 0; --i) {
    if (a.limb[i] != 0) {
      return static_cast<unsigned>(64 * i + 64 - __builtin_clzll(a.limb[i]));
    }
  }
  return 0;
}

// Parses hexadecimal text, most significant digit first; the value is taken modulo 2^256.
constexpr U256 u256_from_hex(std::string_view text) {
  U256 r;
  for (char c : text) {
    std::uint64_t d = 0;
    if (c >= '0' && c <= '9') d = static_cast<std::uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<std::uint64_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<std::uint64_t>(c - 'A' + 10);
    else continue;
    for (int i = 3; i > 0; --i) r.limb[i] = r.limb[i] << 4 | r.limb[i - 1] >> 60;
    r.limb[0] = r.limb[0] << 4 | d;
  }
  return r;
}

// Parses decimal text; the value is taken modulo 2^256.
constexpr U256 u256_from_dec(std::string_view text) {
  U256 r;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    u128 carry = static_cast<std::uint64_t>(c - '0');
    for (int i = 0; i < 4; ++i) {
      carry += static_cast<u128>(r.limb[i]) * 10;
      r.limb[i] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }
  return r;
}

// The integer of at most 32 little-endian bytes (fewer bytes: high bytes zero).
U256 u256_from_le_bytes(std::span<const std::uint8_t> bytes);
// The 32 little-endian bytes of a, zero-filled at the high end.
std::array<std::uint8_t, 32> u256_to_le_bytes(const U256& a);

// Quotient and remainder of a divided by m (m != 0).
std::pair<U256, U256> u256_divmod(const U256& a, const U256& m);

// The full product a * b (product scanning).
[[gnu::always_inline]] inline constexpr U512 u256_mul_wide(const U256& x, const U256& y) {
  using field_detail::muladd;
  const auto& a = x.limb;
  const auto& b = y.limb;
  U512 r;
  std::uint64_t c0 = 0, c1 = 0, c2 = 0;
  muladd(a[0], b[0], c0, c1, c2);
  r.limb[0] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[0], b[1], c0, c1, c2);
  muladd(a[1], b[0], c0, c1, c2);
  r.limb[1] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[0], b[2], c0, c1, c2);
  muladd(a[1], b[1], c0, c1, c2);
  muladd(a[2], b[0], c0, c1, c2);
  r.limb[2] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[0], b[3], c0, c1, c2);
  muladd(a[1], b[2], c0, c1, c2);
  muladd(a[2], b[1], c0, c1, c2);
  muladd(a[3], b[0], c0, c1, c2);
  r.limb[3] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[1], b[3], c0, c1, c2);
  muladd(a[2], b[2], c0, c1, c2);
  muladd(a[3], b[1], c0, c1, c2);
  r.limb[4] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[2], b[3], c0, c1, c2);
  muladd(a[3], b[2], c0, c1, c2);
  r.limb[5] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[3], b[3], c0, c1, c2);
  r.limb[6] = c0;
  r.limb[7] = c1;
  return r;
}

// ---------------------------------------------------------------------------
// Field elements modulo p = 2^256 - 189.

inline constexpr std::uint64_t kPrimeDelta = 189;  // 2^256 - p
inline constexpr U256 kPrime{{0xFFFFFFFFFFFFFF43ull, ~0ull, ~0ull, ~0ull}};

struct PFElem {
  U256 value;  // always in [0, p)

  friend constexpr bool operator==(const PFElem&, const PFElem&) = default;
};

namespace field_detail {

// v < 2^256 reduced into [0, p): v >= p exactly when v + 189 carries out.
[[gnu::always_inline]] inline constexpr U256 reduce_once(const U256& v) {
  U256 w;
  unsigned char c = addc(0, v.limb[0], kPrimeDelta, w.limb[0]);
  c = addc(c, v.limb[1], 0, w.limb[1]);
  c = addc(c, v.limb[2], 0, w.limb[2]);
  c = addc(c, v.limb[3], 0, w.limb[3]);
  const std::uint64_t take_w = 0 - static_cast<std::uint64_t>(c);
  for (std::size_t i = 0; i < 4; ++i) w.limb[i] = (w.limb[i] & take_w) | (v.limb[i] & ~take_w);
  return w;
}

// Lazy sum and difference: operands and results are any values below 2^256,
// the results congruent modulo p to the true sum and difference. No branches.
[[gnu::always_inline]] inline constexpr U256 add_lazy(const U256& a, const U256& b) {
  U256 s;
  unsigned char c = addc(0, a.limb[0], b.limb[0], s.limb[0]);
  c = addc(c, a.limb[1], b.limb[1], s.limb[1]);
  c = addc(c, a.limb[2], b.limb[2], s.limb[2]);
  c = addc(c, a.limb[3], b.limb[3], s.limb[3]);
  // a + b = s + c 2^256 = s + 189 c (mod p)
  c = addc(0, s.limb[0], (0 - static_cast<std::uint64_t>(c)) & kPrimeDelta, s.limb[0]);
  c = addc(c, s.limb[1], 0, s.limb[1]);
  c = addc(c, s.limb[2], 0, s.limb[2]);
  c = addc(c, s.limb[3], 0, s.limb[3]);
  // A second carry leaves s below 189, so adding 189 again cannot carry.
  s.limb[0] += (0 - static_cast<std::uint64_t>(c)) & kPrimeDelta;
  return s;
}

[[gnu::always_inline]] inline constexpr U256 sub_lazy(const U256& a, const U256& b) {
  U256 d;
  unsigned char c = subb(0, a.limb[0], b.limb[0], d.limb[0]);
  c = subb(c, a.limb[1], b.limb[1], d.limb[1]);
  c = subb(c, a.limb[2], b.limb[2], d.limb[2]);
  c = subb(c, a.limb[3], b.limb[3], d.limb[3]);
  // a - b = d - c 2^256 = d - 189 c (mod p)
  c = subb(0, d.limb[0], (0 - static_cast<std::uint64_t>(c)) & kPrimeDelta, d.limb[0]);
  c = subb(c, d.limb[1], 0, d.limb[1]);
  c = subb(c, d.limb[2], 0, d.limb[2]);
  c = subb(c, d.limb[3], 0, d.limb[3]);
  // A second borrow leaves d at 2^256 - 189 or more: subtracting 189 again cannot borrow.
  d.limb[0] -= (0 - static_cast<std::uint64_t>(c)) & kPrimeDelta;
  return d;
}

// a / 2 modulo p for a below 2^256: (a + p) / 2 for odd a, whose 257th bit
// comes back in from the carry. No branches.
[[gnu::always_inline]] inline constexpr U256 halve_lazy(const U256& a) {
  const std::uint64_t odd = 0 - (a.limb[0] & 1);
  U256 s;
  unsigned char c = addc(0, a.limb[0], kPrime.limb[0] & odd, s.limb[0]);
  c = addc(c, a.limb[1], odd, s.limb[1]);
  c = addc(c, a.limb[2], odd, s.limb[2]);
  c = addc(c, a.limb[3], odd, s.limb[3]);
  for (std::size_t i = 0; i < 3; ++i) s.limb[i] = s.limb[i] >> 1 | s.limb[i + 1] << 63;
  s.limb[3] = s.limb[3] >> 1 | static_cast<std::uint64_t>(c) << 63;
  return s;
}

// a * c for a below 2^256 and a small c (below 2^32), lazily reduced like
// add_lazy: one pass of products and one fold of the top limb times 189.
[[gnu::always_inline]] inline constexpr U256 mul_small_lazy(const U256& a, std::uint32_t c) {
  U256 r;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const u128 t = static_cast<u128>(a.limb[i]) * c + carry;
    r.limb[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  // carry * 189 is below 2^40; a carry out leaves r below 2^40, so adding 189 cannot carry.
  unsigned char k = addc(0, r.limb[0], carry * kPrimeDelta, r.limb[0]);
  k = addc(k, r.limb[1], 0, r.limb[1]);
  k = addc(k, r.limb[2], 0, r.limb[2]);
  k = addc(k, r.limb[3], 0, r.limb[3]);
  r.limb[0] += (0 - static_cast<std::uint64_t>(k)) & kPrimeDelta;
  return r;
}

// The eight-limb value t folded below 2^256 with 2^256 = 189: congruent to t
// modulo p, but possibly in [p, 2^256). No branches.
[[gnu::always_inline]] inline constexpr U256 reduce_wide_lazy(const std::array<std::uint64_t, 8>& t) {
  U256 r;
  // r + top * 2^256 = low half + 189 * high half
  std::uint64_t top = 0;
  {
    std::uint64_t c0 = t[0], c1 = 0, c2 = 0;
    muladd(t[4], kPrimeDelta, c0, c1, c2);
    r.limb[0] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    unsigned char c = addc(0, c0, t[1], c0);
    c1 += c;
    muladd(t[5], kPrimeDelta, c0, c1, c2);
    r.limb[1] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    c = addc(0, c0, t[2], c0);
    c1 += c;
    muladd(t[6], kPrimeDelta, c0, c1, c2);
    r.limb[2] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    c = addc(0, c0, t[3], c0);
    c1 += c;
    muladd(t[7], kPrimeDelta, c0, c1, c2);
    r.limb[3] = c0;
    top = c1;  // below 190
  }
  // Fold top * 189 (below 2^16) into r; a carry out of 2^256 is worth 189
  // more, and then r is below 2^16, so adding it cannot carry again.
  unsigned char c = addc(0, r.limb[0], top * kPrimeDelta, r.limb[0]);
  c = addc(c, r.limb[1], 0, r.limb[1]);
  c = addc(c, r.limb[2], 0, r.limb[2]);
  c = addc(c, r.limb[3], 0, r.limb[3]);
  r.limb[0] += (0 - static_cast<std::uint64_t>(c)) & kPrimeDelta;
  return r;
}

// Reduces the eight-limb value t modulo p into [0, p).
constexpr U256 reduce_wide(const std::array<std::uint64_t, 8>& t) {
  return reduce_once(reduce_wide_lazy(t));
}

// The full square of x: cross products once, doubled, plus the squares.
[[gnu::always_inline]] inline constexpr std::array<std::uint64_t, 8> sqr_wide(const U256& x) {
  const auto& a = x.limb;
  std::array<std::uint64_t, 8> r{};
  std::uint64_t c0 = 0, c1 = 0, c2 = 0;
  muladd(a[0], a[0], c0, c1, c2);
  r[0] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd2(a[0], a[1], c0, c1, c2);
  r[1] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd2(a[0], a[2], c0, c1, c2);
  muladd(a[1], a[1], c0, c1, c2);
  r[2] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd2(a[0], a[3], c0, c1, c2);
  muladd2(a[1], a[2], c0, c1, c2);
  r[3] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd2(a[1], a[3], c0, c1, c2);
  muladd(a[2], a[2], c0, c1, c2);
  r[4] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd2(a[2], a[3], c0, c1, c2);
  r[5] = c0; c0 = c1; c1 = c2; c2 = 0;
  muladd(a[3], a[3], c0, c1, c2);
  r[6] = c0;
  r[7] = c1;
  return r;
}

}  // namespace field_detail

// The element of a non-negative integer below 2^256, reduced into [0, p).
constexpr PFElem pfelem_new(const U256& v) { return PFElem{field_detail::reduce_once(v)}; }
// The element of a non-negative integer below 2^512, reduced into [0, p).
constexpr PFElem pfelem_new(const U512& v) { return PFElem{field_detail::reduce_wide(v.limb)}; }
// The element of a signed integer: negative values have p added until they are not.
constexpr PFElem pfelem_new(std::int64_t v) {
  if (v >= 0) return PFElem{u256_from_u64(static_cast<std::uint64_t>(v))};
  std::uint64_t borrow = 0;
  const U256 r = u256_sub(kPrime, u256_from_u64(static_cast<std::uint64_t>(-(v + 1)) + 1), borrow);
  return PFElem{r};
}
// The element of an unsigned little-endian integer of any number of bytes, reduced mod p.
PFElem pfelem_from_le_bytes(std::span<const std::uint8_t> bytes);

constexpr bool pfelem_is_zero(const PFElem& x) { return u256_is_zero(x.value); }

// For operands in [0, p) the lazy sum is below 2p and one reduction completes
// it; the lazy difference is already in [0, p).
constexpr PFElem pfelem_add(const PFElem& x, const PFElem& y) {
  return PFElem{field_detail::reduce_once(field_detail::add_lazy(x.value, y.value))};
}

constexpr PFElem pfelem_sub(const PFElem& x, const PFElem& y) {
  return PFElem{field_detail::sub_lazy(x.value, y.value)};
}

constexpr PFElem pfelem_neg(const PFElem& x) { return pfelem_sub(PFElem{}, x); }

constexpr PFElem pfelem_mul(const PFElem& x, const PFElem& y) {
  return PFElem{field_detail::reduce_wide(u256_mul_wide(x.value, y.value).limb)};
}

constexpr PFElem pfelem_sqr(const PFElem& x) {
  return PFElem{field_detail::reduce_wide(field_detail::sqr_wide(x.value))};
}

// x / 2 in the field: (x + p) / 2 for odd x.
constexpr PFElem pfelem_halve(const PFElem& x) {
  std::uint64_t carry = 0;
  U256 v = x.value;
  if (v.limb[0] & 1) v = u256_add(v, kPrime, carry);
  for (int i = 0; i < 3; ++i) v.limb[i] = v.limb[i] >> 1 | v.limb[i + 1] << 63;
  v.limb[3] = v.limb[3] >> 1 | carry << 63;
  return PFElem{v};
}

// The inverse of x, by variable-time safegcd (pfinverse.cpp); nothing for x = 0.
std::optional<PFElem> pfelem_inverse(const PFElem& x);

// ---------------------------------------------------------------------------
// Extended Euclid over integers below 2^256.

// A signed integer of magnitude below 2^256 (the cofactors of Euclid's algorithm).
struct SInt {
  U256 mag;
  bool neg = false;

  friend constexpr bool operator==(const SInt&, const SInt&) = default;
};

// (u, v) -> (v, u - quotient * v).
std::pair<SInt, SInt> egcd_step(const U256& quotient, const std::pair<SInt, SInt>& uv);

// The inverse of a modulo m in [0, m), or nothing when a and m are not coprime
// (or m is 0).
std::optional<U256> modinverse(const U256& a, const U256& m);

}  // namespace qel::stbsign
