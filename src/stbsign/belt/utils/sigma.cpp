#include "stbsign/belt/utils/sigma.hpp"

#include <cstring>

namespace qel::stbsign {

namespace belt_detail {

void wipe(void* p, std::size_t n) {
  std::memset(p, 0, n);
  // Tells the compiler the zeroed memory is read, so the store is not dropped.
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

namespace {

// Two independent encryptions, round by round, so that the processor can
// overlap their dependency chains.
inline void encrypt2(const BeltKey& k1, BeltBlock& b1, const BeltKey& k2, BeltBlock& b2) {
  Word x0 = b1[0], x1 = b1[1], x2 = b1[2], x3 = b1[3];
  Word y0 = b2[0], y1 = b2[1], y2 = b2[2], y3 = b2[3];
  using belt_detail::round_words;
  round_words(1, x0, x1, x2, x3, k1);
  round_words(1, y0, y1, y2, y3, k2);
  round_words(2, x1, x3, x0, x2, k1);
  round_words(2, y1, y3, y0, y2, k2);
  round_words(3, x3, x2, x1, x0, k1);
  round_words(3, y3, y2, y1, y0, k2);
  round_words(4, x2, x0, x3, x1, k1);
  round_words(4, y2, y0, y3, y1, k2);
  round_words(5, x0, x1, x2, x3, k1);
  round_words(5, y0, y1, y2, y3, k2);
  round_words(6, x1, x3, x0, x2, k1);
  round_words(6, y1, y3, y0, y2, k2);
  round_words(7, x3, x2, x1, x0, k1);
  round_words(7, y3, y2, y1, y0, k2);
  round_words(8, x2, x0, x3, x1, k1);
  round_words(8, y2, y0, y3, y1, k2);
  b1 = BeltBlock{x1, x3, x0, x2};
  b2 = BeltBlock{y1, y3, y0, y2};
}

}  // namespace

namespace {

inline Word load_le32(const std::uint8_t* p) {
  return Word{p[0]} | Word{p[1]} << 8 | Word{p[2]} << 16 | Word{p[3]} << 24;
}

}  // namespace

void hash_blocks(const std::uint8_t* p, std::size_t blocks, std::array<Word, 8>& h_io,
                 BeltBlock& s_io) {
  // The chaining value and the keys stay in locals (registers and spill slots
  // written well ahead of their use), so that no key word written in one
  // encryption is read back through memory at the start of the next.
  std::array<Word, 8> h = h_io;
  BeltBlock s = s_io;
  for (; blocks != 0; --blocks, p += 32) {
    BeltKey x;
    for (int i = 0; i < 8; ++i) x[i] = load_le32(p + 4 * i);
    // sigma1(x || h): key x, input h[0..4) ^ h[4..8).
    const BeltBlock u34{h[0] ^ h[4], h[1] ^ h[5], h[2] ^ h[6], h[3] ^ h[7]};
    BeltBlock t = belt_block_encrypt(x, u34);
    for (int i = 0; i < 4; ++i) {
      t[i] ^= u34[i];
      s[i] ^= t[i];
    }
    // sigma2(x || h): theta1 = t || h[4..8), theta2 = ~t || h[0..4).
    const BeltKey k1{t[0], t[1], t[2], t[3], h[4], h[5], h[6], h[7]};
    const BeltKey k2{~t[0], ~t[1], ~t[2], ~t[3], h[0], h[1], h[2], h[3]};
    BeltBlock y1{x[0], x[1], x[2], x[3]};
    BeltBlock y2{x[4], x[5], x[6], x[7]};
    encrypt2(k1, y1, k2, y2);
    for (int i = 0; i < 4; ++i) {
      h[i] = y1[i] ^ x[i];
      h[4 + i] = y2[i] ^ x[4 + i];
    }
  }
  h_io = h;
  s_io = s;
}

}  // namespace belt_detail

Result<BeltBlock, BeltError> sigma1(std::span<const Word> u) {
  if (u.size() != 16) return Err{kBeltErrorInputLength};
  BeltKey key{u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]};
  const BeltBlock x{u[8] ^ u[12], u[9] ^ u[13], u[10] ^ u[14], u[11] ^ u[15]};
  BeltBlock y = belt_block_encrypt(key, x);
  belt_detail::wipe(key.data(), sizeof key);
  for (int i = 0; i < 4; ++i) y[i] ^= x[i];
  return y;
}

Result<BeltBlock, BeltError> sigma2_step(std::span<const Word> key_part, const BeltBlock& half,
                                         const BeltBlock& s1, bool complement) {
  if (key_part.size() != 4) return Err{kBeltErrorKeyLength};
  BeltKey key{};
  for (int i = 0; i < 4; ++i) {
    key[i] = complement ? ~s1[i] : s1[i];
    key[4 + i] = key_part[i];
  }
  BeltBlock y = belt_block_encrypt(key, half);
  belt_detail::wipe(key.data(), sizeof key);
  for (int i = 0; i < 4; ++i) y[i] ^= half[i];
  return y;
}

Result<std::array<Word, 8>, BeltError> sigma2(std::span<const Word> u) {
  if (u.size() != 16) return Err{kBeltErrorInputLength};
  auto s1 = sigma1(u);
  if (!s1) return Err{s1.error()};
  const BeltBlock u1{u[0], u[1], u[2], u[3]};
  const BeltBlock u2{u[4], u[5], u[6], u[7]};
  auto y1 = sigma2_step(u.subspan(12, 4), u1, *s1, false);
  if (!y1) return Err{y1.error()};
  auto y2 = sigma2_step(u.subspan(8, 4), u2, *s1, true);
  if (!y2) return Err{y2.error()};
  return std::array<Word, 8>{(*y1)[0], (*y1)[1], (*y1)[2], (*y1)[3],
                             (*y2)[0], (*y2)[1], (*y2)[2], (*y2)[3]};
}

}  // namespace qel::stbsign
