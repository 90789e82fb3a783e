/*
 * Checks the belt block encryption, the sigma functions and the hash built on them, from the
 * bottom up. Fixed hex results pin each layer, and most inputs are slices from h_range turned into
 * words by the helpers. Where no fixed result exists, two ways to the same value are compared:
 * table lookup against substitution and rotation, compile time against run time, one call against
 * split updates, and belt_hash against a plain transcription over sigma1 and sigma2.
 */
#include "stbsign/belt/belt.hpp"

#include <gtest/gtest.h>

#include <random>

#include "stbsign/belt/utils/sigma.hpp"
#include "stbsign/test_util.hpp"

namespace qel::stbsign {
namespace {

using test::bytes_of;
using test::h_range;
using test::hex;
using test::to_hex;
using test::words;

// Expects 32 bytes, which give the eight words of a key. Fewer bytes leave the last words zero;
// more would be copied past the end of the array.
BeltKey key_of(std::span<const std::uint8_t> b) {
  auto w = words(b);
  BeltKey k{};
  std::copy(w.begin(), w.end(), k.begin());
  return k;
}
// The same for a block: 16 bytes give its four words.
BeltBlock block_of(std::span<const std::uint8_t> b) {
  auto w = words(b);
  BeltBlock k{};
  std::copy(w.begin(), w.end(), k.begin());
  return k;
}

std::string hash_hex(std::span<const std::uint8_t> m) {
  auto r = belt_hash(m);
  EXPECT_TRUE(r.ok());
  return to_hex(*r);
}

// Each value found in the table sets its flag. In a table of 256 bytes all flags can be set only
// if no value occurs twice, so the substitution loses nothing.
TEST(BeltTable, HIsAPermutationAndStartsTheInitialValue) {
  std::array<bool, 256> seen{};
  for (auto v : belt_detail::kH) seen[v] = true;
  for (bool b : seen) EXPECT_TRUE(b);
  EXPECT_EQ(to_hex(h_range(0, 32)),
            "B194BAC80A08F53B366D008E584A5DE48504FA9D1BB6C7AC252E72C202FDCE0D");
}

// Each byte of u is replaced through the table in its own position, and the whole word is then
// rotated left. With u = 0 and a first table byte of B1, sub is B1B1B1B1 and g5 gives 36363636.
// The fixed seed makes a failure repeatable.
TEST(BeltTable, TableLookupGEqualsSubstituteThenRotate) {
  std::mt19937 rng(7);
  for (int n = 0; n < 1000; ++n) {
    const Word u = rng();
    Word sub = 0;
    for (int i = 0; i < 4; ++i) sub |= Word{belt_detail::kH[(u >> (8 * i)) & 0xFF]} << (8 * i);
    EXPECT_EQ(belt_detail::g5(u), belt_detail::rotl(sub, 5));
    EXPECT_EQ(belt_detail::g13(u), belt_detail::rotl(sub, 13));
    EXPECT_EQ(belt_detail::g21(u), belt_detail::rotl(sub, 21));
  }
}

TEST(BeltTable, TheTargetEntersTheXorTreeOfG) {
  std::mt19937 rng(9);
  for (int n = 0; n < 1000; ++n) {
    const Word t = rng();
    const Word u = rng();
    EXPECT_EQ(belt_detail::g5x(t, u), t ^ belt_detail::g5(u));
    EXPECT_EQ(belt_detail::g13x(t, u), t ^ belt_detail::g13(u));
    EXPECT_EQ(belt_detail::g21x(t, u), t ^ belt_detail::g21(u));
  }
}

TEST(BeltBlock, EncryptionExampleA1) {
  const auto y = belt_block_encrypt(key_of(h_range(128, 160)), block_of(h_range(0, 16)));
  EXPECT_EQ(to_hex(bytes_of(y)), "69CCA1C93557C9E3D66BC3E0FA88FA6E");
}

// Runs a decryption example backwards: encrypting its plaintext must give back the ciphertext it
// started from, so no decryption function is needed.
TEST(BeltBlock, EncryptionInvertsTheDecryptionExample) {
  const auto y = belt_block_encrypt(key_of(h_range(160, 192)),
                                    block_of(hex("0DC5300600CAB840B38448E5E993F421")));
  EXPECT_EQ(to_hex(bytes_of(y)), to_hex(h_range(64, 80)));
}

// The constexpr result makes the build fail if the encryption stops being usable in constant
// expressions. The assertion only asks for a non-zero word; exact values are checked elsewhere.
TEST(BeltBlock, IsUsableAtCompileTime) {
  constexpr BeltBlock y = belt_block_encrypt(BeltKey{}, BeltBlock{});
  static_assert(y[0] != 0 || y[1] != 0);
  SUCCEED();
}

TEST(BeltSigma, Sigma1AndSigma2ExampleA8) {
  const auto u = words(h_range(0, 64));
  auto s1 = sigma1(u);
  ASSERT_TRUE(s1.ok());
  EXPECT_EQ(to_hex(bytes_of(*s1)), "46FE7425C9B181EB41DFEE3E72163D5A");
  auto s2 = sigma2(u);
  ASSERT_TRUE(s2.ok());
  EXPECT_EQ(to_hex(bytes_of(*s2)),
            "ED2F5481D593F40D87FCE37D6BC1A2E1B7D1A2CC975C82D3C0497488C90D99D8");
}

TEST(BeltSigma, WrongInputLengthIs514) {
  // 68 bytes make 17 words, so the longest span below stays inside the vector while being one word
  // over the accepted 16.
  const auto u = words(h_range(0, 68));
  for (std::size_t n : {0u, 15u, 17u}) {
    std::span<const Word> part(u.data(), n);
    auto s1 = sigma1(part);
    ASSERT_FALSE(s1.ok());
    EXPECT_EQ(s1.error().code, 514u);
    auto s2 = sigma2(part);
    ASSERT_FALSE(s2.ok());
    EXPECT_EQ(s2.error().code, 514u);
  }
}

// The key is made of the span and the four words of half, so 3 gives 7 words and 5 gives 9, both
// refused, while 4 gives the required 8.
TEST(BeltSigma, Sigma2StepWithAKeyNotOf8WordsIs513) {
  const auto u = words(h_range(0, 64));
  const BeltBlock s1{1, 2, 3, 4};
  const BeltBlock half{u[0], u[1], u[2], u[3]};
  for (std::size_t n : {3u, 5u}) {
    auto r = sigma2_step(std::span<const Word>(u.data(), n), half, s1, false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, 513u);
  }
  auto ok = sigma2_step(std::span<const Word>(u.data(), 4), half, s1, true);
  EXPECT_TRUE(ok.ok());
}

// The lengths cover a partial block (13), one full block (32) and a full block followed by half of
// one (48).
TEST(BeltHash, ExamplesA23) {
  EXPECT_EQ(hash_hex(h_range(0, 13)),
            "ABEF9725D4C5A83597A367D14494CC2542F20F659DDFECC961A3EC550CBA8C75");
  EXPECT_EQ(hash_hex(h_range(0, 32)),
            "749E4C3653AECE5E48DB4761227742EB6DBE13F4A80F7BEFF1A9CF8D10EE7786");
  EXPECT_EQ(hash_hex(h_range(0, 48)),
            "9D02EE446FB6A29FE5C982D4B13AF9D3E90861BC4CEF27CF306BFB0B174A154A");
}

// Direct transcription of the algorithm through the word-level functions.
std::vector<std::uint8_t> reference_hash(std::span<const std::uint8_t> m) {
  // Works on a copy because the message is padded with zeros to a multiple of 32: 13 bytes become
  // 32 and 33 become 64, while 0 and 64 stay as they are.
  std::vector<std::uint8_t> x(m.begin(), m.end());
  while (x.size() % 32 != 0) x.push_back(0);
  std::vector<Word> h = words(h_range(0, 32));
  std::vector<Word> s(4, 0);
  for (std::size_t off = 0; off < x.size(); off += 32) {
    // Both sigma calls must see the block followed by the old h, so h is replaced only after them.
    // The sigma1 results are xored together in s for the final step.
    auto u = words(std::span<const std::uint8_t>(x.data() + off, 32));
    u.insert(u.end(), h.begin(), h.end());
    auto t = sigma1(u);
    for (int i = 0; i < 4; ++i) s[i] ^= (*t)[i];
    auto nh = sigma2(u);
    h.assign(nh->begin(), nh->end());
  }
  // The length is that of the message before padding, in bits, low word first: 33 bytes give 264,
  // 0, 0, 0. Taking x.size() instead would make a message and its zero-padded form hash alike.
  const std::uint64_t bits = std::uint64_t{m.size()} * 8;
  std::vector<Word> u{static_cast<Word>(bits), static_cast<Word>(bits >> 32), 0, 0};
  u.insert(u.end(), s.begin(), s.end());
  u.insert(u.end(), h.begin(), h.end());
  auto y = sigma2(u);
  return bytes_of(*y);
}

// With no blocks the loop over the message never runs, leaving eight zero words for length and sum
// and then the initial value. A message of 32 zero bytes does go through a block, so its hash must
// differ.
TEST(BeltHash, EmptyMessageIsSigma2OfZeroLengthZeroSumAndInitialValue) {
  std::vector<Word> u(8, 0);
  auto h0 = words(h_range(0, 32));
  u.insert(u.end(), h0.begin(), h0.end());
  auto y = sigma2(u);
  EXPECT_EQ(hash_hex({}), to_hex(bytes_of(*y)));
  const std::vector<std::uint8_t> zeros32(32, 0);
  EXPECT_NE(hash_hex({}), hash_hex(zeros32));
}

TEST(BeltHash, MatchesTheTranscriptionAtEveryLengthUpTo200) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> m(200);
  for (auto& b : m) b = static_cast<std::uint8_t>(rng());
  for (std::size_t n = 0; n <= m.size(); ++n) {
    std::span<const std::uint8_t> part(m.data(), n);
    EXPECT_EQ(hash_hex(part), to_hex(reference_hash(part))) << "length " << n;
  }
}

TEST(BeltHash, ThirtyThreeBytesAreTwoBlocks) {
  std::vector<std::uint8_t> m(33, 0x5A);
  EXPECT_EQ(hash_hex(m), to_hex(reference_hash(m)));
  std::vector<std::uint8_t> padded = m;
  padded.resize(64, 0);
  EXPECT_NE(hash_hex(m), hash_hex(padded));  // the length block differs
}

// The cuts are the multiples of 7 from 0 to 147. They include an empty first update and, as at 35,
// cuts in the middle of a 32-byte block, where the hasher has to carry bytes over to the next
// call.
TEST(BeltHash, IncrementalEqualsOneShotForEverySplit) {
  const auto m = h_range(0, 150);
  const std::string whole = hash_hex(m);
  for (std::size_t cut = 0; cut <= m.size(); cut += 7) {
    BeltHasher h;
    h.update(std::span<const std::uint8_t>(m.data(), cut));
    h.update(std::span<const std::uint8_t>(m.data() + cut, m.size() - cut));
    EXPECT_EQ(to_hex(h.finish()), whole);
  }
}

}  // namespace
}  // namespace qel::stbsign

namespace qel::stbsign {
namespace {

// The compile-time (portable) G functions and the run-time ones agree.
constexpr std::array<Word, 6> kProbe = {0u, 1u, 0x01020304u, 0xFFFFFFFFu, 0x80000000u, 0xDEADBEEFu};
// Stores three results per probe, so probe 2 fills entries 6, 7 and 8.
constexpr std::array<Word, 18> portable_g() {
  std::array<Word, 18> r{};
  for (std::size_t i = 0; i < kProbe.size(); ++i) {
    r[3 * i] = belt_detail::g5(kProbe[i]);
    r[3 * i + 1] = belt_detail::g13(kProbe[i]);
    r[3 * i + 2] = belt_detail::g21(kProbe[i]);
  }
  return r;
}

TEST(BeltTable, RunTimeGEqualsCompileTimeG) {
  constexpr auto expected = portable_g();
  // The index is a run-time variable, so these calls are not constant expressions, unlike those
  // behind expected.
  for (std::size_t i = 0; i < kProbe.size(); ++i) {
    EXPECT_EQ(belt_detail::g5(kProbe[i]), expected[3 * i]);
    EXPECT_EQ(belt_detail::g13(kProbe[i]), expected[3 * i + 1]);
    EXPECT_EQ(belt_detail::g21(kProbe[i]), expected[3 * i + 2]);
  }
  constexpr BeltBlock at_compile = belt_block_encrypt(BeltKey{1, 2, 3, 4, 5, 6, 7, 8}, BeltBlock{9, 10, 11, 12});
  // A volatile read cannot be part of a constant expression, which keeps the second encryption
  // from being done at compile time.
  volatile Word k0 = 1;
  const BeltBlock at_run = belt_block_encrypt(BeltKey{k0, 2, 3, 4, 5, 6, 7, 8}, BeltBlock{9, 10, 11, 12});
  EXPECT_EQ(at_compile, at_run);
}

}  // namespace
}  // namespace qel::stbsign

namespace qel::stbsign {
namespace {

// The words of s stay in place while their roles move. Each row is the previous one reordered by
// {1, 3, 0, 2}, and four such steps return to the start, so round 5 uses row 0 again. After round
// 8 the same reordering puts the output words in order, hence s[1], s[3], s[0], s[2].
TEST(BeltBlock, EightRoundsWithRotatingRolesAreTheEncryption) {
  const BeltKey key = key_of(h_range(128, 160));
  BeltBlock s = block_of(h_range(0, 16));
  const RolePositions roles[4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (unsigned i = 1; i <= 8; ++i) belt_round(i, roles[(i - 1) % 4], s, key);
  EXPECT_EQ(to_hex(bytes_of(BeltBlock{s[1], s[3], s[0], s[2]})), "69CCA1C93557C9E3D66BC3E0FA88FA6E");
}

}  // namespace
}  // namespace qel::stbsign
