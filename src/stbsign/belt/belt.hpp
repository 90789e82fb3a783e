// belt-hash of STB 34.101.31: a byte message of any length to a 32-byte hash.
// The message is processed in 32-byte blocks straight from the caller's buffer;
// only the last partial block is padded, in a buffer on the stack, so hashing
// allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stbsign/belt/utils/sigma.hpp"

namespace qel::stbsign {

using BeltHash = std::array<std::uint8_t, 32>;

// The hash of `message`; never fails in practice (the error is that of sigma1/sigma2).
[[nodiscard]] Result<BeltHash, BeltError> belt_hash(std::span<const std::uint8_t> message);

// Incremental form of belt_hash, for messages given in pieces.
class BeltHasher {
 public:
  BeltHasher();
  ~BeltHasher();
  BeltHasher(const BeltHasher&) = delete;
  BeltHasher& operator=(const BeltHasher&) = delete;

  void update(std::span<const std::uint8_t> data);
  [[nodiscard]] BeltHash finish();

 private:
  std::array<Word, 8> h_;
  BeltBlock s_{};
  std::array<std::uint8_t, 32> buf_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes so far
};

}  // namespace qel::stbsign
