// belt-block encryption and the two compression functions sigma1 and sigma2 of
// belt-hash (STB 34.101.31). Words are unsigned 32-bit integers; bytes and words
// convert little-endian (byte 0 is the least significant byte of word 0).
//
// The G-functions are table lookups: four constant tables built at compile time
// from the substitution table H, four lookups per G. All functions are pure and
// may run on any number of threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "common/result.hpp"

namespace qel::stbsign {

using Word = std::uint32_t;
using BeltBlock = std::array<Word, 4>;  // a block of belt-block, 16 bytes
using BeltKey = std::array<Word, 8>;    // a key of belt-block, 32 bytes

// Error code of the hashing layer.
struct BeltError {
  std::uint32_t code;
  friend bool operator==(BeltError, BeltError) = default;
};
// sigma1 or sigma2 was given an input that is not 16 words.
inline constexpr BeltError kBeltErrorInputLength{514};
// The key that sigma2 derives for one of its halves is not 8 words.
inline constexpr BeltError kBeltErrorKeyLength{513};

namespace belt_detail {

// The substitution table H of the standard (a permutation of the byte values).
inline constexpr std::array<std::uint8_t, 256> kH = {
    0xB1, 0x94, 0xBA, 0xC8, 0x0A, 0x08, 0xF5, 0x3B, 0x36, 0x6D, 0x00, 0x8E, 0x58, 0x4A, 0x5D, 0xE4,
    0x85, 0x04, 0xFA, 0x9D, 0x1B, 0xB6, 0xC7, 0xAC, 0x25, 0x2E, 0x72, 0xC2, 0x02, 0xFD, 0xCE, 0x0D,
    0x5B, 0xE3, 0xD6, 0x12, 0x17, 0xB9, 0x61, 0x81, 0xFE, 0x67, 0x86, 0xAD, 0x71, 0x6B, 0x89, 0x0B,
    0x5C, 0xB0, 0xC0, 0xFF, 0x33, 0xC3, 0x56, 0xB8, 0x35, 0xC4, 0x05, 0xAE, 0xD8, 0xE0, 0x7F, 0x99,
    0xE1, 0x2B, 0xDC, 0x1A, 0xE2, 0x82, 0x57, 0xEC, 0x70, 0x3F, 0xCC, 0xF0, 0x95, 0xEE, 0x8D, 0xF1,
    0xC1, 0xAB, 0x76, 0x38, 0x9F, 0xE6, 0x78, 0xCA, 0xF7, 0xC6, 0xF8, 0x60, 0xD5, 0xBB, 0x9C, 0x4F,
    0xF3, 0x3C, 0x65, 0x7B, 0x63, 0x7C, 0x30, 0x6A, 0xDD, 0x4E, 0xA7, 0x79, 0x9E, 0xB2, 0x3D, 0x31,
    0x3E, 0x98, 0xB5, 0x6E, 0x27, 0xD3, 0xBC, 0xCF, 0x59, 0x1E, 0x18, 0x1F, 0x4C, 0x5A, 0xB7, 0x93,
    0xE9, 0xDE, 0xE7, 0x2C, 0x8F, 0x0C, 0x0F, 0xA6, 0x2D, 0xDB, 0x49, 0xF4, 0x6F, 0x73, 0x96, 0x47,
    0x06, 0x07, 0x53, 0x16, 0xED, 0x24, 0x7A, 0x37, 0x39, 0xCB, 0xA3, 0x83, 0x03, 0xA9, 0x8B, 0xF6,
    0x92, 0xBD, 0x9B, 0x1C, 0xE5, 0xD1, 0x41, 0x01, 0x54, 0x45, 0xFB, 0xC9, 0x5E, 0x4D, 0x0E, 0xF2,
    0x68, 0x20, 0x80, 0xAA, 0x22, 0x7D, 0x64, 0x2F, 0x26, 0x87, 0xF9, 0x34, 0x90, 0x40, 0x55, 0x11,
    0xBE, 0x32, 0x97, 0x13, 0x43, 0xFC, 0x9A, 0x48, 0xA0, 0x2A, 0x88, 0x5F, 0x19, 0x4B, 0x09, 0xA1,
    0x7E, 0xCD, 0xA4, 0xD0, 0x15, 0x44, 0xAF, 0x8C, 0xA5, 0x84, 0x50, 0xBF, 0x66, 0xD2, 0xE8, 0x8A,
    0xA2, 0xD7, 0x46, 0x52, 0x42, 0xA8, 0xDF, 0xB3, 0x69, 0x74, 0xC5, 0x51, 0xEB, 0x23, 0x29, 0x21,
    0xD4, 0xEF, 0xD9, 0xB4, 0x3A, 0x62, 0x28, 0x75, 0x91, 0x14, 0x10, 0xEA, 0x77, 0x6C, 0xDA, 0x1D,
};

constexpr Word rotl(Word x, unsigned r) { return (x << r) | (x >> (32 - r)); }

// Entry x: the word with low byte H(x) and other bytes zero, rotated left by r.
constexpr std::array<Word, 256> make_table(unsigned r) {
  std::array<Word, 256> t{};
  for (std::size_t x = 0; x < 256; ++x) t[x] = rotl(kH[x], r);
  return t;
}

// The four tables T5, T13, T21 and T29 in one object, so that one base register
// serves every lookup.
struct GTables {
  std::array<Word, 256> t5, t13, t21, t29;
};
constexpr GTables make_tables() {
  return GTables{make_table(5), make_table(13), make_table(21), make_table(29)};
}
inline constexpr GTables kG = make_tables();
static_assert(offsetof(GTables, t13) == 1024 && offsetof(GTables, t21) == 2048 &&
              offsetof(GTables, t29) == 3072);

// The table at byte offset `off` of kG.
constexpr const std::array<Word, 256>& table_at(std::size_t off) {
  return off == 0 ? kG.t5 : off == 1024 ? kG.t13 : off == 2048 ? kG.t21 : kG.t29;
}

// t ^ G(u), G with the tables at byte offsets D0..D3 of kG for bytes 0..3 of u.
// G sits on the critical path of belt-hash, so on x86-64 an inline-assembly form
// keeps its chain short: t enters the xor tree at the first level (t ^ T[b0] ^
// T[b2] against T[b1] ^ T[b3]), so that the two bytes that need a shift first
// are looked up while the other two are combined, and the result is ready two
// xors after the last lookup instead of three. The portable form serves
// elsewhere and in constant evaluation.
template <std::size_t D0, std::size_t D1, std::size_t D2, std::size_t D3>
constexpr Word g_xor(Word t, Word u) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (!std::is_constant_evaluated()) {
    Word r2;
    std::uint64_t i0, i1;
    __asm__(
        "movzbl %b[u], %k[i0]\n\t"
        "movzbl %h[u], %k[i1]\n\t"
        "shrl $16, %k[u]\n\t"
        "xorl %c[d0](%[tab],%[i0],4), %k[r]\n\t"
        "movl %c[d1](%[tab],%[i1],4), %k[r2]\n\t"
        "movzbl %b[u], %k[i0]\n\t"
        "movzbl %h[u], %k[i1]\n\t"
        "xorl %c[d2](%[tab],%[i0],4), %k[r]\n\t"
        "xorl %c[d3](%[tab],%[i1],4), %k[r2]\n\t"
        "xorl %k[r2], %k[r]"
        : [r] "+&r"(t), [r2] "=&r"(r2), [i0] "=&r"(i0), [i1] "=&Q"(i1), [u] "+Q"(u)
        : [tab] "r"(&kG), "m"(kG), [d0] "i"(D0), [d1] "i"(D1), [d2] "i"(D2), [d3] "i"(D3));
    return t;
  }
#endif
  return t ^ (table_at(D0)[u & 0xFF] ^ table_at(D1)[(u >> 8) & 0xFF]) ^
         (table_at(D2)[(u >> 16) & 0xFF] ^ table_at(D3)[u >> 24]);
}

constexpr Word g5x(Word t, Word u) { return g_xor<0, 1024, 2048, 3072>(t, u); }
constexpr Word g13x(Word t, Word u) { return g_xor<1024, 2048, 3072, 0>(t, u); }
constexpr Word g21x(Word t, Word u) { return g_xor<2048, 3072, 0, 1024>(t, u); }
constexpr Word g5(Word u) { return g5x(0, u); }
constexpr Word g13(Word u) { return g13x(0, u); }
constexpr Word g21(Word u) { return g21x(0, u); }

// Keeps the compiler from reassociating a sum computed ahead of the chain back
// into it; no instruction.
constexpr void pin(Word& x) {
#if defined(__GNUC__)
  if (!std::is_constant_evaluated()) __asm__("" : "+r"(x));
#else
  (void)x;
#endif
}

}  // namespace belt_detail

// The positions in the state of the four roles a, b, c and d of one round.
struct RolePositions {
  unsigned a, b, c, d;
};

namespace belt_detail {

// Round i of belt-block on four words held by the caller (registers once inlined).
// The dependency chain of a round runs through four G: d -> c -> e -> d -> c.
// To keep every link at one G plus one addition, the key additions that follow
// a subtraction or an addition of a G are done ahead, off the chain: a - G + k5
// as (a + k5) - G, (c - e) + k4 as (c + k4) - e, (d + G) + k6 as (d + k6) + G;
// the constant i enters the xor tree of e like a target.
constexpr void round_words(unsigned i, Word& a, Word& b, Word& c, Word& d, const BeltKey& key) {
  const unsigned k0 = 7 * i - 7;
  b = g5x(b, a + key[(k0 + 0) & 7]);
  c = g21x(c, d + key[(k0 + 1) & 7]);
  Word ak5 = a + key[(k0 + 5) & 7];
  pin(ak5);
  const Word ga = g13(b + key[(k0 + 2) & 7]);
  a -= ga;
  Word bk3 = b + key[(k0 + 3) & 7];
  pin(bk3);
  Word ck4 = c + key[(k0 + 4) & 7];
  pin(ck4);
  const Word e = g21x(i, bk3 + c);
  b += e;
  c -= e;
  Word dk6 = d + key[(k0 + 6) & 7];
  pin(dk6);
  const Word gd = g13(ck4 - e);
  d += gd;
  b = g21x(b, ak5 - ga);
  c = g5x(c, dk6 + gd);
}

// The eight rounds on four words; the result is (x1, x3, x0, x2) afterwards.
constexpr void rounds(Word& x0, Word& x1, Word& x2, Word& x3, const BeltKey& key) {
  round_words(1, x0, x1, x2, x3, key);
  round_words(2, x1, x3, x0, x2, key);
  round_words(3, x3, x2, x1, x0, key);
  round_words(4, x2, x0, x3, x1, key);
  round_words(5, x0, x1, x2, x3, key);
  round_words(6, x1, x3, x0, x2, key);
  round_words(7, x3, x2, x1, x0, key);
  round_words(8, x2, x0, x3, x1, key);
}

}  // namespace belt_detail

// Round i (1 to 8) of belt-block on the state in place, with the roles at the
// given positions. The round uses key words (7i - 7) mod 8 to (7i - 1) mod 8.
// Instead of exchanging words at the end of a round, the next round takes the
// roles at rotated positions: (a, b, c, d) are state words (0, 1, 2, 3) in
// rounds 1 and 5, (1, 3, 0, 2) in rounds 2 and 6, (3, 2, 1, 0) in rounds 3 and
// 7, (2, 0, 3, 1) in rounds 4 and 8.
constexpr void belt_round(unsigned i, RolePositions r, BeltBlock& s, const BeltKey& key) {
  belt_detail::round_words(i, s[r.a], s[r.b], s[r.c], s[r.d], key);
}

// belt-block encryption of one block under a 32-byte key; cannot fail. After
// round 8 the encrypted block is state words 1, 3, 0, 2.
constexpr BeltBlock belt_block_encrypt(const BeltKey& key, const BeltBlock& block) {
  Word x0 = block[0], x1 = block[1], x2 = block[2], x3 = block[3];
  belt_detail::rounds(x0, x1, x2, x3, key);
  return BeltBlock{x1, x3, x0, x2};
}

// sigma1(u1 || u2 || u3 || u4) = F_{u1||u2}(u3 ^ u4) ^ u3 ^ u4, for 16 words;
// 514 when u does not have exactly 16 words.
[[nodiscard]] Result<BeltBlock, BeltError> sigma1(std::span<const Word> u);

// sigma2(u) = (F_{theta1}(u1) ^ u1) || (F_{theta2}(u2) ^ u2), theta1 = sigma1(u) || u4,
// theta2 = ~sigma1(u) || u3; 514 when u does not have exactly 16 words.
[[nodiscard]] Result<std::array<Word, 8>, BeltError> sigma2(std::span<const Word> u);

// One half of sigma2: the key (s1, or its complement when `complement`) || key_part,
// which must make 8 words (else 513), encrypts `half`; the result is xored with `half`.
[[nodiscard]] Result<BeltBlock, BeltError> sigma2_step(std::span<const Word> key_part,
                                                       const BeltBlock& half,
                                                       const BeltBlock& s1, bool complement);

namespace belt_detail {

// The belt-hash steps for `blocks` 32-byte blocks at p: for each block x,
// s ^= sigma1(x || h), h = sigma2(x || h).
void hash_blocks(const std::uint8_t* p, std::size_t blocks, std::array<Word, 8>& h, BeltBlock& s);

// Overwrites key material or hashing state with zero bytes in a way the
// compiler keeps.
void wipe(void* p, std::size_t n);

}  // namespace belt_detail

}  // namespace qel::stbsign
