// bign verification on arbitrary bytes, and the fast double-scalar
// multiplication against the plain double and add.
//
// Input: 48 bytes of signature, 32 bytes of a scalar d, then the message.
// - bign_verify(message, signature, raw key) must answer without error for
//   any key bytes (the raw key is the 64 bytes after the signature).
// - With Q = d G, the sum (S0 + 2^128) Q + S1 G computed by point_mul_sum, with
//   each field multiplication form this processor runs, must equal the one of
//   point_mul and point_add, and bign_verify under Q must answer without error
//   and give one verdict with every form.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "alloc_budget.hpp"
#include "stbsign/bign/curve.hpp"
#include "stbsign/bign/ecdsa.hpp"
#include "stbsign/math/ec/ecpfpoint.hpp"

using namespace qel::stbsign;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  const std::size_t sig_len = std::min<std::size_t>(size, 48);
  const std::size_t key_len = std::min<std::size_t>(size - sig_len, 64);
  const qel::fuzz::AllocBudget budget(size);
  const auto raw = bign_verify(in.subspan(sig_len + key_len), in.first(sig_len),
                               in.subspan(sig_len, key_len));
  if (!raw.ok()) std::abort();
  if (size < 80) {
    budget.check();
    return 0;
  }

  const Curve curve = bign_curve();
  const ECPFPoint g = point_new(curve, U256{}, curve_gy());
  const U256 d = u256_from_le_bytes(in.subspan(48, 32));
  const ECPFPoint q = point_mul(g, d);
  U256 k1 = u256_from_le_bytes(in.first(16));
  k1.limb[2] = 1;  // S0 + 2^128
  const U256 k2 = u256_from_le_bytes(in.subspan(16, 32));
  const BaseTables& t = bign_base_tables();
  const FixedTerm fixed[2] = {FixedTerm{t.lo, U256{{k2.limb[0], k2.limb[1], 0, 0}}},
                              FixedTerm{t.hi, U256{{k2.limb[2], k2.limb[3], 0, 0}}}};
  const ECPFPoint plain = point_add(point_mul(q, k1), point_mul(g, k2));
  for (MulPath path : {MulPath::portable, MulPath::adx}) {
    if (!mul_path_available(path)) continue;
    const ECPFPoint fast = point_mul_sum(q, k1, fixed, path);
    if (point_is_infinity(fast) != point_is_infinity(plain)) std::abort();
    if (!point_is_infinity(plain) && !(*point_affine(fast) == *point_affine(plain))) std::abort();
  }

  const auto aq = point_affine(q);
  if (!aq) std::abort();
  std::uint8_t key[64];
  const auto xb = u256_to_le_bytes(aq->x.value);
  const auto yb = u256_to_le_bytes(aq->y.value);
  for (int i = 0; i < 32; ++i) {
    key[i] = xb[static_cast<std::size_t>(i)];
    key[32 + i] = yb[static_cast<std::size_t>(i)];
  }
  const auto r = bign_verify(in.subspan(80), in.first(48), key, MulPath::portable);
  if (!r.ok()) std::abort();
  if (mul_path_available(MulPath::adx)) {
    const auto a = bign_verify(in.subspan(80), in.first(48), key, MulPath::adx);
    if (!a.ok() || *a != *r) std::abort();
  }
  budget.check();
  return 0;
}
