/*
 * Checks whole cash documents end to end: to_bytes lays out a type id, the header, the amount and
 * a zero fill, and from_bytes must turn those bytes back into the same variant. cash_cases
 * supplies the good pairs of document and bytes, and the tests for bad input cut, extend or alter
 * those bytes. Fixed offsets into the wire count one type byte, then the 37 header bytes, so the
 * amount starts at offset 38.
 */
#include "converter/docs.hpp"

#include <gtest/gtest.h>

#include "converter/doc_fixtures.hpp"
#include "converter/hex.hpp"

namespace qel::converter {
namespace {

using testing::cat;
using testing::sample_header;
using testing::sample_header_bytes;
using testing::hex;
using testing::zeros;

struct CashCase {
  const char* name;
  QelDocument doc;
  std::vector<uint8_t> wire;
};

// The amount 12345 splits into 123 units (7B) and 45 hundredths (2D). The card holder form also
// sets the top bit of the amount, hence 80 in its first byte, except for a zero sum, where the bit
// stays clear. Each wire is 1 + 37 + 6 + 12 = 56 bytes long.
std::vector<CashCase> cash_cases() {
  return {
      {"deposit", DepositDoc{sample_header(), DocAmount{12345}},
       cat({hex("0B"), sample_header_bytes(), hex("00 00 00 00 7B 2D"), zeros(12)})},
      {"withdraw", WithdrawDoc{sample_header(), DocAmount{12345}},
       cat({hex("0C"), sample_header_bytes(), hex("00 00 00 00 7B 2D"), zeros(12)})},
      {"card holder", CardHolderWithdrawDoc{sample_header(), DocAmount{12345}},
       cat({hex("10"), sample_header_bytes(), hex("80 00 00 00 7B 2D"), zeros(12)})},
      {"card holder, zero sum", CardHolderWithdrawDoc{sample_header(), DocAmount{0}},
       cat({hex("10"), sample_header_bytes(), zeros(6), zeros(12)})},
  };
}

TEST(ConverterDocs, CashDocumentsWriteAndReadBack) {
  for (const auto& c : cash_cases()) {
    auto bytes = to_bytes(c.doc);
    ASSERT_TRUE(bytes.ok()) << c.name << ": " << to_string(bytes.error());
    EXPECT_EQ(bytes.value(), c.wire) << c.name;
    EXPECT_EQ(bytes.value().size(), kCashDocBytes) << c.name;
    auto back = from_bytes(c.wire);
    ASSERT_TRUE(back.ok()) << c.name << ": " << to_string(back.error());
    EXPECT_EQ(back.value(), c.doc) << c.name;
    // The index tells which document type was chosen; the cases share the same header and nearly
    // the same amounts, so the type id is what sets them apart.
    EXPECT_EQ(back.value().index(), c.doc.index()) << c.name;
  }
}

TEST(ConverterDocs, ZeroFillIsSkippedUnread) {
  auto wire = cash_cases()[0].wire;
  // The last 12 bytes are the fill. The reader must step over them without looking at their
  // values, though it still needs them to be present.
  for (size_t i = wire.size() - 12; i < wire.size(); ++i) wire[i] = 0xA5;
  wire[38] |= 0x80;  // sign flag of a deposit sum: ignored as well
  auto back = from_bytes(wire);
  ASSERT_TRUE(back.ok()) << to_string(back.error());
  EXPECT_EQ(back.value(), cash_cases()[0].doc);
}

// The width reported when the input ends after `len` bytes of a cash document.
uint32_t expected_width(size_t len) {
  // The limits are running sums of the field sizes: 1 type byte, 4 for the device id, 20 for the
  // cashier, 4 for the number, 9 for date-time and currency, 6 for the amount. At length 40 the
  // sign bit has been read and 15 bits are left, too few for the 39 of the units, so 39 is
  // reported.
  if (len == 0) return 8;                     // type id
  if (len < 5) return 32;                     // device id
  if (len < 25) return 8;                     // cashier byte
  if (len < 29) return 32;                    // document number
  if (len < 38) return 8;                     // date-time and currency bytes
  if (len < 39) return 1;                     // amount sign
  if (len < 43) return 39;                    // amount units
  if (len < 44) return 8;                     // amount hundredths
  return 96;                                  // zero fill
}

TEST(ConverterDocs, EveryTruncationIsIncompleteWithTheFieldWidth) {
  for (const auto& c : cash_cases()) {
    for (size_t len = 0; len < c.wire.size(); ++len) {
      auto got = from_bytes(std::span(c.wire).first(len));
      ASSERT_FALSE(got.ok()) << c.name << " cut at " << len;
      EXPECT_EQ(got.error(), CodecError::incomplete(expected_width(len)))
          << c.name << " cut at " << len;
    }
  }
}

TEST(ConverterDocs, SurplusByteIsTooMuchData) {
  for (const auto& c : cash_cases()) {
    // A zero byte counts as surplus just as FF does: the fill has a fixed length and does not
    // stretch to the end of the input.
    for (uint8_t extra : {0x00, 0xFF}) {
      auto wire = c.wire;
      wire.push_back(extra);
      EXPECT_EQ(from_bytes(wire).error(), CodecError::parse("Too much data")) << c.name;
    }
  }
}

TEST(ConverterDocs, UnknownTypeIdIsAParseError) {
  for (unsigned id : {0u, 9u, 17u, 255u}) {
    auto wire = cash_cases()[0].wire;
    wire[0] = static_cast<uint8_t>(id);
    EXPECT_EQ(from_bytes(wire).error(),
              CodecError::parse("Could not match enum variant id = " + std::to_string(id) +
                                " on enum `QelDocument`"))
        << id;
    // With the type byte alone the error is still Parse, not Incomplete, so the id has to be
    // matched before any of the header is read.
    EXPECT_EQ(from_bytes(std::span(wire).first(1)).error().kind, CodecErrorKind::Parse) << id;
  }
}

TEST(ConverterDocs, WritingFailuresReturnTheFieldError) {
  DepositDoc bad_currency{sample_header(), DocAmount{1}};
  bad_currency.header.currency = "BY";
  DepositDoc bad_year{sample_header(), DocAmount{1}};
  // The year travels as one byte counted from 2000, which ends at 2255; 2256 is the first year
  // above it.
  bad_year.header.at.year = 2256;
  const WithdrawDoc too_much{sample_header(), DocAmount{kAmountLimit + 1}};
  const std::pair<QelDocument, CodecErrorKind> cases[] = {
      {bad_currency, CodecErrorKind::InvalidParam},
      {bad_year, CodecErrorKind::InvalidParam},
      {too_much, CodecErrorKind::InvalidParam},
  };
  for (const auto& [doc, kind] : cases) {
    auto got = to_bytes(doc);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind, kind) << to_string(got.error());
  }
  // The loop compares just the kind of error. This line also pins the text, which shows that the
  // currency field's own message passes through to_bytes unchanged.
  EXPECT_EQ(to_bytes(QelDocument{bad_currency}).error(),
            CodecError::invalid_param("Invalid currency name"));
}

TEST(ConverterDocs, ReadingFailuresInsideTheHeader) {
  auto bad_date = cash_cases()[0].wire;
  // Offset 29 is the type byte plus 4 + 20 + 4 header bytes. The date-time begins there, with its
  // month.
  bad_date[29] = 13;  // month
  EXPECT_EQ(from_bytes(bad_date).error(), CodecError::invalid_param("Invalid date"));
  auto bad_currency = cash_cases()[0].wire;
  // The currency starts at offset 35, so this damages its second byte, and the message counts from
  // the start of the currency: index 1, not 36.
  bad_currency[36] = 0xFF;
  EXPECT_EQ(from_bytes(bad_currency).error(),
            CodecError::parse("invalid utf-8 sequence of 1 bytes from index 1"));
}

TEST(ConverterDocs, DiagnosticTextForm) {
  const std::pair<CodecError, const char*> cases[] = {
      {CodecError::incomplete(96), "Incomplete(96 bits)"},
      {CodecError::parse("Too much data"), R"(Parse("Too much data"))"},
      {CodecError::invalid_param("Invalid date"), R"(InvalidParam("Invalid date"))"},
      {CodecError::unexpected("a \"q\" \\ b"), R"(Unexpected("a \"q\" \\ b"))"},
      {CodecError::unexpected("x\ny\t\r\x01\x7F\u0085"),
       R"(Unexpected("x\ny\t\r\u{1}\u{7f}\u{85}"))"},
      {CodecError::parse("Could not match enum variant id = 9 on enum `QelDocument`"),
       "Parse(\"Could not match enum variant id = 9 on enum `QelDocument`\")"},
      {CodecError::parse("Иванов"), "Parse(\"Иванов\")"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

}  // namespace
}  // namespace qel::converter
