// The constants of bign-curve256v1 (STB 34.101.45, security level 128) and the
// precomputed multiples of its base point G = (0, Gy).
//
// Each constant is computed by its init_ function on first use, behind a
// function-local static (a thread-safe one-time guard), and read-only after.
// Callers read them through the accessors, never through the init_ functions.
#pragma once

#include <array>

#include "stbsign/math/ec/ecpfpoint.hpp"
#include "stbsign/math/field/pfelem.hpp"

namespace qel::stbsign {

U256 init_curve_p();       // parsed from "ff...ff43": 2^256 - 189
U256 init_curve_a();       // 2^256 - 192 = p - 3
U256 init_curve_b();       // parsed from hexadecimal text
U256 init_curve_q();       // 2^256 minus the parsed decimal text: the order of G
U256 init_curve_gy();      // parsed from hexadecimal text
U256 init_two_pow_128();   // 2^128

const U256& curve_p();
const U256& curve_a();
const U256& curve_b();
const U256& curve_q();
const U256& curve_gy();
const U256& two_pow_128();

// The curve record built from the constants a and b.
[[nodiscard]] Curve bign_curve();
// G = (0, Gy).
[[nodiscard]] AffinePoint bign_base_point();

// Window width of the base-point tables: 2^(w-2) odd multiples each. At 12, a
// table holds 1024 points (64 KiB) and a 128-bit half of G's scalar takes about
// 10 additions; each step of width saves under one addition a half and doubles
// the memory and the time of the first verification.
inline constexpr unsigned kBaseWindow = 12;
inline constexpr std::size_t kBaseTableSize = std::size_t{1} << (kBaseWindow - 2);

// Odd multiples of G (lo) and of 2^128 G (hi), so that a scalar k = k_lo + 2^128 k_hi
// of G needs only 128 doublings. Built once, on first use.
struct BaseTables {
  std::array<AffinePoint, kBaseTableSize> lo;
  std::array<AffinePoint, kBaseTableSize> hi;
};
const BaseTables& bign_base_tables();

}  // namespace qel::stbsign
