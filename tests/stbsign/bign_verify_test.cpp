/*
 * Checks that bign_verify accepts known and freshly made signatures and refuses altered or
 * malformed signatures, messages and keys. The verdict helper separates a call that failed from a
 * signature that is not valid, so a test expecting not_valid cannot pass on an error. Fresh
 * signatures come from the test signer, which is itself held to a known example first. Messages on
 * an unreadable page show which refusals happen before hashing, and the last tests repeat the
 * checks for each available multiplication path and from several threads.
 */
#include "stbsign/bign/ecdsa.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <random>
#include <thread>

#include "stbsign/belt/belt.hpp"
#include "stbsign/bign/curve.hpp"
#include "stbsign/math/ec/ecpfpoint.hpp"
#include "stbsign/test_util.hpp"
#include "support/bign_signer.hpp"

namespace qel::stbsign {
namespace {

using test::h_range;
using test::hex;

using Bytes = std::vector<std::uint8_t>;

// The key is 64 bytes: x in the first 32 and y in the rest, both little-endian. Both signatures
// below belong to it.
const Bytes kKey = hex(
    "BD1A5650179D79E03FCEE49D4C2BD5DDF54CE46D0CF11E4FF87BF7A890857FD0"
    "7AC6A60361E8C8173491686D461B2826190C2EDA5909054A9AB84D2AB9D99A90");
// A signature is 48 bytes: S0 in the first 16 and S1, little-endian, in the other 32.
const Bytes kSig2 = hex(
    "E36B7F0377AE4C524027C387FADF1B20CE72F1530B71F2B5FD3A8C584FE2E1AE"
    "D20082E30C8AF65011F4FB54649DFD3D");
const Bytes kSig3 = hex(
    "47A63C8B9C936E94B5FAB3D9CBD78366290F3210E163EEC8DB4E921E8479D413"
    "8F112CC23E6DCE65EC5FF21DF4231C28");
const Bytes kMsg2 = h_range(0, 13);
const Bytes kMsg3 = h_range(0, 48);

// An error result fails the test here even when the caller expects not_valid, which is returned
// only so that the test can go on.
Verdict verdict(std::span<const std::uint8_t> m, std::span<const std::uint8_t> s,
                std::span<const std::uint8_t> k) {
  auto r = bign_verify(m, s, k);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : Verdict::not_valid;
}

// A message that cannot be read: hashing it would fault.
struct UnreadableMessage {
  void* page = nullptr;
  std::size_t size = 4096;
  // PROT_NONE forbids reading, so touching a single byte ends the process instead of giving a
  // wrong verdict.
  UnreadableMessage() { page = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }
  ~UnreadableMessage() { munmap(page, size); }
  // Making the span reads nothing. It is valid only while this object lives, since the destructor
  // unmaps the page.
  std::span<const std::uint8_t> span() const {
    return {static_cast<const std::uint8_t*>(page), size};
  }
};

using qel::test::bign_check_hash;
using qel::test::bign_public_key;
using qel::test::bign_sign;

Bytes check_hash(const PFElem& x, const BeltHash& h) { return bign_check_hash(x, h); }
Bytes sign(std::span<const std::uint8_t> msg, const U256& d, const U256& k) { return bign_sign(msg, d, k); }
Bytes public_key(const U256& d) { return bign_public_key(d); }

TEST(BignVerify, StandardExamplesAreValid) {
  EXPECT_EQ(verdict(kMsg2, kSig2, kKey), Verdict::valid);
  EXPECT_EQ(verdict(kMsg3, kSig3, kKey), Verdict::valid);
  EXPECT_EQ(verdict(kMsg3, kSig2, kKey), Verdict::not_valid);
  EXPECT_EQ(verdict(kMsg2, kSig3, kKey), Verdict::not_valid);
}

// With the one-time number k fixed, signing has a single result, so it can be compared byte for
// byte. The later tests with fresh signatures rest on this check of the signer.
TEST(BignVerify, TheSignerHereReproducesTheExample) {
  const U256 d = qel::test::example_private_key();
  const U256 k = u256_from_le_bytes(hex("4C0E74B2CD5811AD21F23DE7E0FA742C3ED6EC483C461CE15C33A77AA308B7D2"));
  EXPECT_EQ(sign(kMsg2, d, k), kSig2);
  EXPECT_EQ(public_key(d), kKey);
}

// Flips one bit at a time: 384 in the signature, 104 in the message and 512 in the key. Bit 10,
// for example, is mask 0x04 in byte 1.
TEST(BignVerify, EveryChangedBitIsNotValid) {
  for (std::size_t i = 0; i < kSig2.size() * 8; ++i) {
    Bytes s = kSig2;
    s[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_EQ(verdict(kMsg2, s, kKey), Verdict::not_valid) << "signature bit " << i;
  }
  for (std::size_t i = 0; i < kMsg2.size() * 8; ++i) {
    Bytes m = kMsg2;
    m[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_EQ(verdict(m, kSig2, kKey), Verdict::not_valid) << "message bit " << i;
  }
  for (std::size_t i = 0; i < kKey.size() * 8; ++i) {
    Bytes k = kKey;
    k[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_EQ(verdict(kMsg2, kSig2, k), Verdict::not_valid) << "key bit " << i;
  }
}

// The lengths include both neighbours of 48. Shorter ones cut the example signature and longer
// ones append zeros, so its leading bytes alone must not be enough.
TEST(BignVerify, WrongSignatureLengthIsNotValidWithoutHashing) {
  const UnreadableMessage msg;
  for (std::size_t n : {0u, 47u, 49u, 96u}) {
    Bytes s = kSig2;
    s.resize(n, 0);
    EXPECT_EQ(verdict(msg.span(), s, kKey), Verdict::not_valid) << n;
  }
}

TEST(BignVerify, S1OfQOrMoreIsNotValidWithoutHashing) {
  const UnreadableMessage msg;
  // S0 is kept and S1 replaced, so the length stays 16 + 32 = 48 and the refusal cannot come from
  // the length check. The value q itself is the smallest S1 to refuse; all bytes FF give the
  // largest.
  Bytes s(kSig2.begin(), kSig2.begin() + 16);
  const auto q = u256_to_le_bytes(curve_q());
  s.insert(s.end(), q.begin(), q.end());
  EXPECT_EQ(verdict(msg.span(), s, kKey), Verdict::not_valid);
  std::fill(s.begin() + 16, s.end(), 0xFF);
  EXPECT_EQ(verdict(msg.span(), s, kKey), Verdict::not_valid);
}

// Everything after the first 32 bytes is read as y. Being little-endian, zeros at the end are its
// high-order bytes and leave its value alone, here for keys of 65 to 104 bytes.
TEST(BignVerify, AppendedZeroBytesOfTheKeyChangeNothing) {
  Bytes k = kKey;
  for (int i = 0; i < 40; ++i) {
    k.push_back(0);
    EXPECT_EQ(verdict(kMsg2, kSig2, k), Verdict::valid);
  }
}

TEST(BignVerify, KeyCoordinatesAreReducedModuloP) {
  // y + p as a 33-byte integer names the same point.
  const U256 y = u256_from_le_bytes(std::span(kKey).subspan(32));
  // The sum can pass 256 bits; the carry then becomes the 33rd and highest byte of y. Dropping it
  // would name another number.
  std::uint64_t carry = 0;
  const U256 yp = u256_add(y, kPrime, carry);
  Bytes k(kKey.begin(), kKey.begin() + 32);
  const auto ypb = u256_to_le_bytes(yp);
  k.insert(k.end(), ypb.begin(), ypb.end());
  k.push_back(static_cast<std::uint8_t>(carry));
  EXPECT_EQ(verdict(kMsg2, kSig2, k), Verdict::valid);
}

// Up to 32 bytes there is no y at all, and 33 and 63 hold only part of it. Such keys get a
// verdict, not an error.
TEST(BignVerify, ShortKeysAreNotValid) {
  for (std::size_t n : {0u, 1u, 31u, 32u, 33u, 63u}) {
    const Bytes k(kKey.begin(), kKey.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(verdict(kMsg2, kSig2, k), Verdict::not_valid) << n;
  }
}

TEST(BignVerify, KeysOffTheCurveAreNotValid) {
  const Bytes zero(64, 0);
  EXPECT_EQ(verdict(kMsg2, kSig2, zero), Verdict::not_valid);
  Bytes k = kKey;
  k[32] = static_cast<std::uint8_t>(k[32] + 1);  // y + 1 (no carry: low byte 0x7A)
  EXPECT_EQ(verdict(kMsg2, kSig2, k), Verdict::not_valid);
}

TEST(BignVerify, ForgeryUnderTheZeroKeyIsRefused) {
  // Read as the point at infinity, the zero key makes R = ((S1 + h) mod q) G,
  // so S0 can be computed for any S1 without a private key.
  const Curve curve = bign_curve();
  // The base point has x = 0, so only its y has to be fetched.
  const ECPFPoint g = point_new(curve, U256{}, curve_gy());
  const BeltHash h = *belt_hash(kMsg2);
  const U256 s1 = u256_from_u64(12345);
  std::uint64_t carry = 0;
  // The sum must not wrap, or e would no longer be S1 + h and the forged S0 would not match. A
  // small S1 keeps it in range, and the next line checks the carry.
  const U256 e = u256_add(s1, u256_from_le_bytes(h), carry);  // below q here
  ASSERT_EQ(carry, 0u);
  const AffinePoint r = *point_affine(point_mul(g, e));
  Bytes s = check_hash(r.x, h);
  const auto s1b = u256_to_le_bytes(s1);
  s.insert(s.end(), s1b.begin(), s1b.end());
  // The unchecked computation would accept it.
  const ECPFPoint zero_key = point_new(curve, U256{}, U256{});
  std::uint64_t c2 = 0;
  // The key is multiplied by S0 + 2^128, which stays below 2^129, so c2 cannot become 1. As the
  // point at infinity, zero_key adds nothing, and the sum is e times the base point, the same R as
  // above.
  const ECPFPoint sum = point_add(point_mul(zero_key, u256_add(u256_from_le_bytes(std::span(s).first(16)), two_pow_128(), c2)),
                                  point_mul(g, e));
  // Shows that the forgery does match, so the refusal below is due to the key and not to a badly
  // built signature.
  ASSERT_EQ(check_hash(point_affine(sum)->x, h), Bytes(s.begin(), s.begin() + 16));
  EXPECT_EQ(verdict(kMsg2, s, Bytes(64, 0)), Verdict::not_valid);
}

TEST(BignVerify, EmptyMessageIsHashedLikeAnyOther) {
  const U256 d = u256_from_u64(0x1234567);
  const U256 k = u256_from_u64(0xABCDEF);
  const Bytes s = sign({}, d, k);
  EXPECT_EQ(verdict({}, s, public_key(d)), Verdict::valid);
  // One zero byte is a different message from none, though it differs only in length and padding.
  EXPECT_EQ(verdict(Bytes{0}, s, public_key(d)), Verdict::not_valid);
}

TEST(BignVerify, FreshSignaturesVerify) {
  std::mt19937_64 rng(23);
  for (int i = 0; i < 25; ++i) {
    // Reducing modulo q brings 256 random bits into the range of scalars. Braces fix the order of
    // the rng calls, so the seed gives the same values on each run.
    const U256 d = u256_divmod(U256{{rng(), rng(), rng(), rng()}}, curve_q()).second;
    const U256 k = u256_divmod(U256{{rng(), rng(), rng(), rng()}}, curve_q()).second;
    Bytes msg(static_cast<std::size_t>(rng() % 300));
    for (auto& b : msg) b = static_cast<std::uint8_t>(rng());
    const Bytes key = public_key(d);
    const Bytes s = sign(msg, d, k);
    EXPECT_EQ(verdict(msg, s, key), Verdict::valid) << i;
    Bytes bad = s;
    // Flips one bit in a random byte, which may fall in S0 or in S1.
    bad[static_cast<std::size_t>(rng() % bad.size())] ^= 0x10;
    EXPECT_EQ(verdict(msg, bad, key), Verdict::not_valid) << i;
  }
}

TEST(BignVerify, EveryMultiplicationFormGivesTheSameVerdicts) {
  std::mt19937_64 rng(37);
  for (MulPath path : {MulPath::portable, MulPath::adx}) {
    // On a machine without this path it is skipped and the test still passes, so such a run says
    // nothing about it.
    if (!mul_path_available(path)) continue;
    SCOPED_TRACE(path == MulPath::adx ? "adx" : "portable");
    auto verdict_with = [&](std::span<const std::uint8_t> m, std::span<const std::uint8_t> s,
                            std::span<const std::uint8_t> k) {
      const auto r = bign_verify(m, s, k, path);
      EXPECT_TRUE(r.ok());
      return r.ok() ? *r : Verdict::not_valid;
    };
    EXPECT_EQ(verdict_with(kMsg2, kSig2, kKey), Verdict::valid);
    EXPECT_EQ(verdict_with(kMsg3, kSig3, kKey), Verdict::valid);
    EXPECT_EQ(verdict_with(kMsg2, kSig3, kKey), Verdict::not_valid);
    for (int i = 0; i < 8; ++i) {
      const U256 d = u256_divmod(U256{{rng(), rng(), rng(), rng()}}, curve_q()).second;
      const U256 k = u256_divmod(U256{{rng(), rng(), rng(), rng()}}, curve_q()).second;
      // Round parentheses make this a length and a fill value: up to 99 bytes, all equal to i.
      const Bytes msg(static_cast<std::size_t>(rng() % 100), static_cast<std::uint8_t>(i));
      const Bytes key = public_key(d);
      Bytes s = sign(msg, d, k);
      EXPECT_EQ(verdict_with(msg, s, key), Verdict::valid) << i;
      s[static_cast<std::size_t>(rng() % s.size())] ^= 0x01;
      EXPECT_EQ(verdict_with(msg, s, key), Verdict::not_valid) << i;
    }
  }
}

TEST(BignVerify, VerifiesFromEightThreadsAtOnce) {
  // Run in a process of its own (as ctest does), the constants and tables are
  // first built here, by whichever thread comes first.
  std::atomic<int> valid{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // Threads spin until all eight have been started, so that their first calls to bign_verify
      // fall close together.
      while (!go.load()) {
      }
      for (int i = 0; i < 20; ++i) {
        const auto a = bign_verify(kMsg2, kSig2, kKey);
        const auto b = bign_verify(kMsg3, kSig3, kKey);
        // A round counts only when both signatures verify, so the expected total is 8 * 20 = 160.
        // An error, too, shows up as a missing count.
        if (a.ok() && *a == Verdict::valid && b.ok() && *b == Verdict::valid) ++valid;
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(valid.load(), 8 * 20);
}

}  // namespace
}  // namespace qel::stbsign
