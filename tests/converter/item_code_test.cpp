/*
 * Covers the item code field, which has plain, scanned and marked variants behind one flag byte.
 * item_code_write picks the flags and the layout from the variant, its texts and the code's
 * length, and item_code_read must infer the variant from those flags alone. Some codes share the
 * same bytes, so they may come back in another form. Further tables cover codes the writer refuses
 * and flag combinations that the reader must sort out or reject.
 */
#include "converter/processors/item_code.hpp"

#include <gtest/gtest.h>

#include "converter/hex.hpp"

namespace qel::converter {
namespace {

using testing::cat;
using testing::hex;
using testing::padded;
using testing::zeros;

using Plain = DocItemCode::Plain;
using Scanned = DocItemCode::Scanned;
using Marked = DocItemCode::Marked;

// The code read back is kept apart from the code written because the wire does not preserve
// everything, such as leading zeros or the variant of a short scanned code.
struct CodeCase {
  const char* name;
  DocItemCode code;
  std::vector<uint8_t> wire;
  DocItemCode read_back;
};

std::vector<CodeCase> code_cases() {
  const std::string label = "01048100000000172155";  // a label text
  const std::string extra = "91EE10";
  // After the flag byte come the optional texts, then 7 bytes holding either a kind nibble and 13
  // digits or 14 digits. A scanned code of 13 digits without texts uses kind 1 and is thus
  // identical to Plain{1, ...}. Digits are filled with zeros on the left, and the reader drops
  // leading zeros: an empty code returns as "0" and "0481..." as "481...".
  return {
      {"plain", {Plain{3, "4810000000017"}}, hex("00 34 81 00 00 00 00 17"),
       {Plain{3, "4810000000017"}}},
      {"plain, empty code", {Plain{2, ""}}, hex("00 20 00 00 00 00 00 00"), {Plain{2, "0"}}},
      {"plain, kind 15", {Plain{15, "1"}}, hex("00 F0 00 00 00 00 00 01"), {Plain{15, "1"}}},
      {"scanned, 13 digits, no texts", {Scanned{std::nullopt, std::nullopt, "4810000000017"}},
       hex("00 14 81 00 00 00 00 17"), {Plain{1, "4810000000017"}}},
      {"scanned, 14 digits, no texts", {Scanned{std::nullopt, std::nullopt, "04810000000017"}},
       hex("10 04 81 00 00 00 00 17"), {Scanned{std::nullopt, std::nullopt, "4810000000017"}}},
      {"scanned, text64 only", {Scanned{std::nullopt, extra, "4810000000017"}},
       cat({hex("02"), padded(extra, 64), hex("14 81 00 00 00 00 17")}),
       {Scanned{std::nullopt, extra, "4810000000017"}}},
      {"scanned, both texts, 14 digits", {Scanned{label, extra, "12345678901234"}},
       cat({hex("13"), padded(label, 256), padded(extra, 64),
            hex("12 34 56 78 90 12 34")}),
       {Scanned{label, extra, "12345678901234"}}},
      {"marked", {Marked{label, std::nullopt, "12345678901234"}},
       cat({hex("14"), padded(label, 256), hex("12 34 56 78 90 12 34")}),
       {Marked{label, std::nullopt, "12345678901234"}}},
      {"marked with text64", {Marked{label, extra, "12345678901234"}},
       cat({hex("1C"), padded(label, 256), padded(extra, 64),
            hex("12 34 56 78 90 12 34")}),
       {Marked{label, extra, "12345678901234"}}},
      {"marked, short code", {Marked{label, std::nullopt, "25"}},
       cat({hex("14"), padded(label, 256), hex("00 00 00 00 00 00 25")}),
       {Marked{label, std::nullopt, "25"}}},
  };
}

TEST(ConverterItemCode, WritesEachVariantAndReadsBack) {
  for (const auto& c : code_cases()) {
    BitWriter w;
    auto st = item_code_write(w, c.code);
    ASSERT_TRUE(st.ok()) << c.name << ": " << to_string(st.error());
    const auto bytes = std::move(w).take_bytes();
    EXPECT_EQ(bytes, c.wire) << c.name;

    BitReader r(bytes);
    auto back = item_code_read(r);
    ASSERT_TRUE(back.ok()) << c.name << ": " << to_string(back.error());
    EXPECT_EQ(back.value(), c.read_back) << c.name;
    // The reader has to consume the field exactly, otherwise whatever follows it in a document
    // would be read from the wrong place.
    EXPECT_EQ(r.remaining_bits(), 0u) << c.name;
  }
}

TEST(ConverterItemCode, FieldSizes) {
  // Sizes are in bytes: 1 for the flags, 256 and 64 for the texts present, 7 for the digits. Both
  // texts give 1 + 256 + 64 + 7 = 328, and a one-letter text takes its full width.
  const std::pair<DocItemCode, size_t> cases[] = {
      {{Scanned{std::nullopt, "x", "4810000000017"}}, 72},
      {{Marked{"m", std::nullopt, "12345678901234"}}, 264},
      {{Marked{"m", "x", "12345678901234"}}, 328},
  };
  for (const auto& [code, size] : cases) {
    BitWriter w;
    ASSERT_TRUE(item_code_write(w, code).ok());
    EXPECT_EQ(w.bit_size(), size * 8);
  }
}

TEST(ConverterItemCode, WriterRefusesWhatTheFieldCannotHold) {
  // The message names the first character that is no digit, and names it whole, so a two-byte
  // letter appears as a letter. The kind has to fit a nibble, which sets its limit at 15. That
  // nibble takes the place of a digit, which is why a plain code stops at 13 while the other forms
  // may have 14.
  const std::pair<DocItemCode, CodecError> cases[] = {
      {{Plain{1, "12A4"}},
       CodecError::unexpected("code_write: code contains non-digit character: A")},
      {{Scanned{std::nullopt, std::nullopt, "1x2y"}},
       CodecError::unexpected("code_write: code contains non-digit character: x")},
      {{Marked{"m", std::nullopt, "12\u0416"}},
       CodecError::unexpected("code_write: code contains non-digit character: \u0416")},
      {{Plain{1, " 1"}}, CodecError::unexpected("code_write: code contains non-digit character:  ")},
      {{Plain{16, "1"}}, CodecError::invalid_param("item_code_write: kind 16 exceeds 15")},
      {{Plain{1, "12345678901234"}},
       CodecError::invalid_param("code_write: code has 14 characters, more than 13 digits")},
      {{Scanned{std::nullopt, std::nullopt, "123456789012345"}},
       CodecError::invalid_param("code_write: code has 15 characters, more than 14 digits")},
      {{Marked{"m", std::nullopt, "123456789012345"}},
       CodecError::invalid_param("code_write: code has 15 characters, more than 14 digits")},
  };
  for (const auto& [code, error] : cases) {
    BitWriter w;
    auto st = item_code_write(w, code);
    ASSERT_FALSE(st.ok()) << error.text;
    EXPECT_EQ(st.error(), error);
  }
}

// Characters next to the digits in their byte values, at every place of a
// long code, eight at a time or one by one: the first of them is named.
TEST(ConverterItemCode, WriterNamesTheFirstNonDigitAtEveryPlace) {
  // The characters / and : sit directly beside 0 and 9 in byte value, ? shares the high nibble of
  // the digits, and p is 0 with one more bit set. Bytes that are not valid UTF-8 are named as
  // U+FFFD.
  const std::pair<std::string, std::string> bad[] = {
      {"/", "/"}, {":", ":"}, {"?", "?"}, {"p", "p"}, {"\x80", "\uFFFD"}, {"\xFA", "\uFFFD"},
      {"\xFF", "\uFFFD"}, {"\u0416", "\u0416"}};
  for (const auto& [text, named] : bad) {
    for (size_t at = 0; at + text.size() <= kLongCodeDigits; ++at) {
      // Shortened by the size of the inserted text, so the code keeps the full length in bytes and
      // fails for its character, not for being too long.
      std::string digits = std::string("12345678901234").substr(0, kLongCodeDigits - text.size());
      digits.insert(at, text);
      // A second bad character at the end must not be the one named. When the first already stands
      // in the last place there is no room for another.
      if (at + text.size() < digits.size()) digits[digits.size() - 1] = 'x';  // a later one
      BitWriter w;
      auto st = item_code_write(w, DocItemCode{Marked{"m", std::nullopt, digits}});
      ASSERT_FALSE(st.ok()) << digits;
      EXPECT_EQ(st.error(),
                CodecError::unexpected("code_write: code contains non-digit character: " + named))
          << digits;
    }
  }
}

struct ReadCase {
  const char* name;
  std::vector<uint8_t> wire;
  Result<DocItemCode, CodecError> expected;
};

TEST(ConverterItemCode, ReaderPicksTheVariantByItsFlags) {
  const auto t256 = padded("label", 256);
  const auto t64 = padded("extra", 64);
  // In the names, E is the high nibble of the first byte and G the low one. The lowest bit of E
  // selects the 14-digit form. In G, 1 or 4 announces the 256-byte text and 2 or 8 the 64-byte
  // text, and with the long form 4 or 8 also means marked. A nibble above 9 is not rejected but
  // added in: 1 then F gives 1 * 10 + 15 = 25. A marked code without its long text is reported
  // after the digits are read, so truncation wins.
  const ReadCase cases[] = {
      // Announced by the marked flags without the long form: the text is dropped.
      {"E0 G4 is plain", cat({hex("04"), t256, hex("34 81 00 00 00 00 17")}),
       DocItemCode{Plain{3, "4810000000017"}}},
      {"E0 G3 is scanned, N0 dropped", cat({hex("03"), t256, t64, hex("94 81 00 00 00 00 17")}),
       DocItemCode{Scanned{"label", "extra", "4810000000017"}}},
      {"nibble F adds 15", hex("10 00 00 00 00 00 00 1F"),
       DocItemCode{Scanned{std::nullopt, std::nullopt, "25"}}},
      {"E bits 1-3 ignored", hex("F0 00 00 00 00 00 00 07"),
       DocItemCode{Scanned{std::nullopt, std::nullopt, "7"}}},
      {"E1 G9 is marked", cat({hex("19"), t256, t64, hex("00 00 00 00 00 00 01")}),
       DocItemCode{Marked{"label", "extra", "1"}}},
      {"E1 G8 lacks its 256-byte text", cat({hex("18"), t64, hex("00 00 00 00 00 00 01")}),
       Err{CodecError::parse("marked item code without its 256-byte text")}},
      {"E1 GA lacks its 256-byte text", cat({hex("1A"), t64, hex("00 00 00 00 00 00 01")}),
       Err{CodecError::parse("marked item code without its 256-byte text")}},
      {"E1 G8 truncated is incomplete first", cat({hex("18"), t64, hex("00 00")}),
       Err{CodecError::incomplete(4)}},
      {"empty", {}, Err{CodecError::incomplete(4)}},
      {"half a digit part", hex("00 12 34"), Err{CodecError::incomplete(4)}},
      {"inside text256", cat({hex("14"), zeros(100)}), Err{CodecError::incomplete(8)}},
  };
  for (const auto& c : cases) {
    BitReader r(c.wire);
    auto got = item_code_read(r);
    // The outcome must match before either side is opened, since value() and error() each belong
    // to just one of the two states.
    ASSERT_EQ(got.ok(), c.expected.ok()) << c.name;
    if (got.ok()) {
      EXPECT_EQ(got.value(), c.expected.value()) << c.name;
    } else {
      EXPECT_EQ(got.error(), c.expected.error()) << c.name;
    }
  }
}

TEST(ConverterItemCode, EveryTruncationIsIncomplete) {
  for (const auto& c : code_cases()) {
    // Covers every cut from empty input to one byte short. These bytes come from codes that can be
    // written, so a shortened one must fail for lack of input and not for its flags.
    for (size_t len = 0; len < c.wire.size(); ++len) {
      BitReader r(std::span<const uint8_t>(c.wire).first(len));
      auto got = item_code_read(r);
      ASSERT_FALSE(got.ok()) << c.name << " cut at " << len;
      EXPECT_EQ(got.error().kind, CodecErrorKind::Incomplete) << c.name;
    }
  }
}

}  // namespace
}  // namespace qel::converter
