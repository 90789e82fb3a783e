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

inline Word load_le32(const std::uint8_t* p) {
  return Word{p[0]} | Word{p[1]} << 8 | Word{p[2]} << 16 | Word{p[3]} << 24;
}

inline void load_block(const std::uint8_t* p, Word* x) {
  for (int i = 0; i < 8; ++i) x[i] = load_le32(p + 4 * i);
}

}  // namespace

BeltHasher::BeltHasher() : h_(initial_h()) {}

BeltHasher::~BeltHasher() {
  belt_detail::wipe(keys_.data(), sizeof keys_);
}

void BeltHasher::update(std::span<const std::uint8_t> data) {
  length_ += data.size();
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  Word x[8];
  if (buffered_ != 0) {
    const std::size_t take = n < 32 - buffered_ ? n : 32 - buffered_;
    std::memcpy(buf_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    if (buffered_ < 32) return;
    load_block(buf_.data(), x);
    belt_detail::hash_step(x, h_, s_, keys_);
    buffered_ = 0;
  }
  while (n >= 32) {
    load_block(p, x);
    belt_detail::hash_step(x, h_, s_, keys_);
    p += 32;
    n -= 32;
  }
  if (n != 0) {
    std::memcpy(buf_.data(), p, n);
    buffered_ = n;
  }
}

BeltHash BeltHasher::finish() {
  Word x[8];
  if (buffered_ != 0) {
    std::memset(buf_.data() + buffered_, 0, 32 - buffered_);
    load_block(buf_.data(), x);
    belt_detail::hash_step(x, h_, s_, keys_);
    buffered_ = 0;
  }
  // sigma2(r || s || h), r the bit length 8n as a 128-bit little-endian number.
  const std::uint64_t bits_lo = length_ << 3;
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
