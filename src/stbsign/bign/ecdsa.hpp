// Verification of bign signatures (STB 34.101.45, level 128, bign-curve256v1,
// belt-hash). The library only verifies: it signs nothing and holds no key.
//
// Signature: 48 bytes, S0 (bytes 0..15) || S1 (bytes 16..47, little-endian, < q).
// Public key: x (bytes 0..31) || y (bytes 32..end), little-endian, each reduced
// modulo p. A key shorter than 32 bytes, or one that is not a point of the
// curve, is not valid. Verification allocates nothing.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stbsign/math/field/pfmul.hpp"
#include "stbsign/belt/utils/sigma.hpp"

namespace qel::stbsign {

enum class Verdict { valid, not_valid };

// A verdict, or the error of the hash function.
using VerifyResult = Result<Verdict, BeltError>;

// DER encoding of the object identifier of belt-hash, 1.2.112.0.2.0.34.101.31.81.
inline constexpr std::uint8_t kBeltHashOid[11] = {0x06, 0x09, 0x2A, 0x70, 0x00, 0x02,
                                                  0x00, 0x22, 0x65, 0x1F, 0x51};

[[nodiscard]] VerifyResult bign_verify(std::span<const std::uint8_t> message,
                                       std::span<const std::uint8_t> signature,
                                       std::span<const std::uint8_t> public_key);
// The same with the field multiplication form `path`, which the caller has made
// sure runs here (tests and benchmarks compare the forms).
[[nodiscard]] VerifyResult bign_verify(std::span<const std::uint8_t> message,
                                       std::span<const std::uint8_t> signature,
                                       std::span<const std::uint8_t> public_key, MulPath path);

}  // namespace qel::stbsign
