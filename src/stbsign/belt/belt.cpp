/*
 * Hashes a byte stream in 32-byte blocks. Input is folded into h_ and s_ block by block, with a
 * remainder of under 32 bytes waiting in buf_ for the next update. Finishing pads that remainder
 * and mixes the total length, s_ and h_ into the digest. All updates must come before finish,
 * which folds the padded tail into the state.
 */
#include "stbsign/belt/belt.hpp"

#include <cstring>

namespace qel::stbsign {

namespace {

// The initial value of h: H[0..32) as eight little-endian words.
constexpr std::array<Word, 8> initial_h() {
  std::array<Word, 8> h{};
  for (int i = 0; i < 8; ++i) {
    h[i] = Word{belt_detail::kH[4 * i]} | Word{belt_detail::kH[4 * i + 1]} << 8 |
           Word{belt_detail::kH[4 * i + 2]} << 16 | Word{belt_detail::kH[4 * i + 3]} << 24;
  }
  return h;
}

}  // namespace

BeltHasher::BeltHasher() : h_(initial_h()) {}

BeltHasher::~BeltHasher() {
  belt_detail::wipe(h_.data(), sizeof h_);
  belt_detail::wipe(s_.data(), sizeof s_);
  belt_detail::wipe(buf_.data(), sizeof buf_);
}

void BeltHasher::update(std::span<const std::uint8_t> data) {
  length_ += data.size();
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  if (buffered_ != 0) {
    // With 20 bytes buffered and 50 arriving, 12 complete the block, 32 are hashed straight from
    // the input and 6 are buffered.
    const std::size_t take = n < 32 - buffered_ ? n : 32 - buffered_;
    std::memcpy(buf_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    if (buffered_ < 32) return;
    belt_detail::hash_blocks(buf_.data(), 1, h_, s_);
    buffered_ = 0;
  }
  belt_detail::hash_blocks(p, n / 32, h_, s_);
  p += n / 32 * 32;
  n %= 32;
  if (n != 0) {
    std::memcpy(buf_.data(), p, n);
    buffered_ = n;
  }
}

BeltHash BeltHasher::finish() {
  // A length that is a multiple of 32, zero included, adds no padding block. Messages differing
  // only in trailing zeros can pad to the same block; the length in u tells them apart.
  if (buffered_ != 0) {
    std::memset(buf_.data() + buffered_, 0, 32 - buffered_);
    belt_detail::hash_blocks(buf_.data(), 1, h_, s_);
    buffered_ = 0;
  }
  // sigma2(r || s || h), r the bit length 8n as a 128-bit little-endian number.
  const std::uint64_t bits_lo = length_ << 3;
  // The three bits that the shift by 3 pushes out: 2^61 bytes give bits_lo 0 and bits_hi 1.
  const std::uint64_t bits_hi = length_ >> 61;
  std::array<Word, 16> u{};
  u[0] = static_cast<Word>(bits_lo);
  u[1] = static_cast<Word>(bits_lo >> 32);
  u[2] = static_cast<Word>(bits_hi);
  for (int i = 0; i < 4; ++i) u[4 + i] = s_[i];
  for (int i = 0; i < 8; ++i) u[8 + i] = h_[i];
  auto y = sigma2(u);  // exactly 16 words: cannot fail
  BeltHash out{};
  for (int i = 0; i < 8; ++i) {
    const Word w = (*y)[i];
    out[4 * i] = static_cast<std::uint8_t>(w);
    out[4 * i + 1] = static_cast<std::uint8_t>(w >> 8);
    out[4 * i + 2] = static_cast<std::uint8_t>(w >> 16);
    out[4 * i + 3] = static_cast<std::uint8_t>(w >> 24);
  }
  return out;
}

Result<BeltHash, BeltError> belt_hash(std::span<const std::uint8_t> message) {
  BeltHasher hasher;
  hasher.update(message);
  return hasher.finish();
}

}  // namespace qel::stbsign
