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
#include <span>
#include <string_view>
#include <utility>

namespace qel::stbsign {

__extension__ typedef unsigned __int128 u128;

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
  u128 c = 0;
  for (int i = 0; i < 4; ++i) {
    c += static_cast<u128>(a.limb[i]) + b.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(c);
    c >>= 64;
  }
  carry = static_cast<std::uint64_t>(c);
  return r;
}

// a - b modulo 2^256; the borrow out (1 when a < b) is written to `borrow`.
constexpr U256 u256_sub(const U256& a, const U256& b, std::uint64_t& borrow) {
  U256 r;
  std::uint64_t br = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t d = a.limb[i] - b.limb[i];
    const std::uint64_t nb = (a.limb[i] < b.limb[i]) | (d < br);
    r.limb[i] = d - br;
    br = nb;
  }
  borrow = br;
  return r;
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

constexpr U256 u256_shl1(const U256& a) {
  return U256{{a.limb[0] << 1, a.limb[1] << 1 | a.limb[0] >> 63, a.limb[2] << 1 | a.limb[1] >> 63,
               a.limb[3] << 1 | a.limb[2] >> 63}};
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

// The full product a * b.
constexpr U512 u256_mul_wide(const U256& a, const U256& b) {
  U512 r;
  for (int i = 0; i < 4; ++i) {
    u128 c = 0;
    for (int j = 0; j < 4; ++j) {
      c += static_cast<u128>(a.limb[i]) * b.limb[j] + r.limb[i + j];
      r.limb[i + j] = static_cast<std::uint64_t>(c);
      c >>= 64;
    }
    r.limb[i + 4] = static_cast<std::uint64_t>(c);
  }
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
constexpr U256 reduce_once(const U256& v) {
  std::uint64_t carry = 0;
  const U256 w = u256_add(v, u256_from_u64(kPrimeDelta), carry);
  return carry ? w : v;
}

// Reduces the eight-limb value t modulo p.
constexpr U256 reduce_wide(const std::array<std::uint64_t, 8>& t) {
  U256 r;
  u128 c = 0;
  for (int i = 0; i < 4; ++i) {
    c += static_cast<u128>(t[4 + i]) * kPrimeDelta + t[i];
    r.limb[i] = static_cast<std::uint64_t>(c);
    c >>= 64;
  }
  // value = r + c * 2^256 with c < 190; fold c again.
  std::uint64_t top = static_cast<std::uint64_t>(c) * kPrimeDelta;
  while (top != 0) {
    u128 s = static_cast<u128>(r.limb[0]) + top;
    r.limb[0] = static_cast<std::uint64_t>(s);
    std::uint64_t k = static_cast<std::uint64_t>(s >> 64);
    for (int i = 1; i < 4 && k != 0; ++i) {
      r.limb[i] += 1;
      k = r.limb[i] == 0;
    }
    top = k * kPrimeDelta;  // wrapped past 2^256: add 189 once more
  }
  return reduce_once(r);
}

constexpr std::array<std::uint64_t, 8> sqr_wide(const U256& x) {
  const std::uint64_t a0 = x.limb[0], a1 = x.limb[1], a2 = x.limb[2], a3 = x.limb[3];
  std::array<std::uint64_t, 8> r{};
  u128 t = static_cast<u128>(a0) * a1;
  r[1] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(a0) * a2 + static_cast<std::uint64_t>(t >> 64);
  r[2] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(a0) * a3 + static_cast<std::uint64_t>(t >> 64);
  r[3] = static_cast<std::uint64_t>(t);
  r[4] = static_cast<std::uint64_t>(t >> 64);
  t = static_cast<u128>(a1) * a2 + r[3];
  r[3] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(a1) * a3 + r[4] + static_cast<std::uint64_t>(t >> 64);
  r[4] = static_cast<std::uint64_t>(t);
  r[5] = static_cast<std::uint64_t>(t >> 64);
  t = static_cast<u128>(a2) * a3 + r[5];
  r[5] = static_cast<std::uint64_t>(t);
  r[6] = static_cast<std::uint64_t>(t >> 64);
  // Double the cross products.
  r[7] = r[6] >> 63;
  for (int i = 6; i > 1; --i) r[i] = r[i] << 1 | r[i - 1] >> 63;
  r[1] <<= 1;
  // Add the squares.
  u128 c = 0;
  const std::uint64_t a[4] = {a0, a1, a2, a3};
  for (int i = 0; i < 4; ++i) {
    const u128 sq = static_cast<u128>(a[i]) * a[i];
    c += static_cast<u128>(r[2 * i]) + static_cast<std::uint64_t>(sq);
    r[2 * i] = static_cast<std::uint64_t>(c);
    c >>= 64;
    c += static_cast<u128>(r[2 * i + 1]) + static_cast<std::uint64_t>(sq >> 64);
    r[2 * i + 1] = static_cast<std::uint64_t>(c);
    c >>= 64;
  }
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

constexpr PFElem pfelem_add(const PFElem& x, const PFElem& y) {
  std::uint64_t carry = 0;
  U256 s = u256_add(x.value, y.value, carry);
  if (carry) {
    // x + y - p = s + 189 (mod 2^256), and it is below p.
    std::uint64_t c2 = 0;
    return PFElem{u256_add(s, u256_from_u64(kPrimeDelta), c2)};
  }
  return PFElem{field_detail::reduce_once(s)};
}

constexpr PFElem pfelem_sub(const PFElem& x, const PFElem& y) {
  std::uint64_t borrow = 0;
  U256 d = u256_sub(x.value, y.value, borrow);
  if (borrow) {
    // x - y + p = d - 189 (mod 2^256).
    std::uint64_t b2 = 0;
    d = u256_sub(d, u256_from_u64(kPrimeDelta), b2);
  }
  return PFElem{d};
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

// The inverse of x, computed as x^(p - 2); nothing for x = 0.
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
