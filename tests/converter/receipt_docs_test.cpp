/*
 * Checks the binary form of sale, refund and rollback documents in both directions against bytes
 * written out by hand. The sample builders come in pairs, a document and its wire form, and
 * wire_cases() joins them with a size so that one table serves both the example test and the
 * truncation test. The other tests take a sample, change a field or a byte, and expect either a
 * known document back or an exact CodecError. Fixed positions such as 39, 42 and 120 rest on the
 * sample layout: one type byte, a 37-byte header, then the body.
 */
#include <gtest/gtest.h>

#include "converter/doc_fixtures.hpp"
#include "converter/docs.hpp"
#include "converter/hex.hpp"

namespace qel::converter {
namespace {

using testing::cat;
using testing::hex;
using testing::padded;
using testing::sample_header;
using testing::sample_header_bytes;
using testing::zeros;

// "Хлеб" in windows-1251, zero-filled to the 50-byte name.
std::vector<uint8_t> name_bytes() { return cat({hex("D5 EB E5 E1"), zeros(46)}); }

const DocItemCode kPlainCode{DocItemCode::Plain{3, "4810000000017"}};
// Two digits go to a byte. After a zero byte come the leading 3 and the 13 digits of the code
// without a gap, so 3 and 4810000000017 give 34 81 00 00 00 00 17.
const char* const kCodeBytes = "00 34 81 00 00 00 00 17";

// Amounts are in hundredths and the quantity in thousandths: 250 is 2.50 and 1500 is 1.500. The
// first total is the items total less the discount, 250 - 10 = 240, and the next two add up to it,
// 100 + 140.
SaleDoc sample_sale() {
  SaleDoc sale;
  sale.header = sample_header();
  sale.items.push_back(
      SaleDocItem{1, kPlainCode, "Хлеб", 1500, DocAmount{250}, DocAmount{10}, DocAmount{0}});
  sale.tp_tax_number = 123456789;
  sale.items_total = DocAmount{250};
  sale.discount = DocAmount{10};
  sale.totals = FourAmounts{DocAmount{240}, DocAmount{100}, DocAmount{140}, DocAmount{0}};
  return sale;
}

// What follows the items of sample_sale(), with the third party's number.
std::vector<uint8_t> sale_tail(const char* tp_tax_number) {
  // third party, items total, discount 0.10 (sign set), markup, totals 2.40,
  // 1.00, 1.40, 0, zero fill
  return cat({hex(tp_tax_number), hex("00 00 00 00 02 32 80 00 00 00 00 0A"), zeros(6),
              hex("00 00 00 00 02 28 00 00 00 00 01 00 00 00 00 00 01 28"), zeros(6), zeros(30)});
}

// An amount takes six bytes, whole units first and hundredths in the last byte, so 250 ends in 02
// 32. The item is 1 + 8 + 50 + 3 + 6 + 6 + 6 = 80 bytes and the tail is 76, which later tests use
// to find their offsets.
std::vector<uint8_t> sample_sale_bytes() {
  return cat({hex("0A"), sample_header_bytes(), hex("00 01"),
              // section, code, name, quantity 1.500, sum 2.50, discount 0.10 (sign set), markup
              hex("01"), hex(kCodeBytes), name_bytes(), hex("00 05 DC"),
              hex("00 00 00 00 02 32 80 00 00 00 00 0A"), zeros(6), sale_tail("07 5B CD 15")});
}

RefundDoc sample_refund() {
  RefundDoc refund;
  refund.header = sample_header();
  refund.items.push_back(RefundDocItem{0, kPlainCode, "Хлеб", 1500, DocAmount{240}});
  refund.totals = FourAmounts{DocAmount{240}, DocAmount{240}, DocAmount{0}, DocAmount{0}};
  return refund;
}

// Unlike a sale, a refund carries no item count. The 68-byte item follows the header directly, and
// the amount of input left is what separates it from the 24 bytes of closing totals.
std::vector<uint8_t> sample_refund_bytes() {
  return cat({hex("0D"), sample_header_bytes(), hex("00"), hex(kCodeBytes), name_bytes(),
              hex("00 05 DC 00 00 00 00 02 28"),
              hex("00 00 00 00 02 28 00 00 00 00 02 28"), zeros(12)});
}

RollbackDoc sample_rollback() {
  RollbackDoc rollback;
  rollback.header = sample_header();
  rollback.target_number = 41;
  rollback.items.push_back(RollbackDocItem{std::nullopt, std::nullopt, "Хлеб"});
  rollback.sum = DocAmount{240};
  return rollback;
}

// The target number 41 is 00 00 00 29. The 00 after it is the item's presence byte, saying that
// neither optional text follows, so this item is just 1 + 50 bytes.
std::vector<uint8_t> sample_rollback_bytes() {
  return cat({hex("0E"), sample_header_bytes(), hex("00 00 00 29"), hex("00"), name_bytes(),
              hex("00 00 00 00 02 28"), zeros(12)});
}

struct WireCase {
  const char* name;
  QelDocument doc;
  std::vector<uint8_t> wire;
  // Stated apart from the bytes, so that a slip in a hand-written wire form is noticed on its own.
  size_t size;
};

std::vector<WireCase> wire_cases() {
  SaleDoc no_items = sample_sale();
  no_items.items.clear();
  // An absent number is written as four zero bytes, and those must read back as absent for the
  // documents to compare equal.
  no_items.tp_tax_number.reset();
  const auto no_items_bytes =
      cat({hex("0A"), sample_header_bytes(), hex("00 00"), sale_tail("00 00 00 00")});

  RefundDoc refund_empty = sample_refund();
  refund_empty.items.clear();
  const auto refund_empty_bytes =
      cat({hex("0D"), sample_header_bytes(), hex("00 00 00 00 02 28 00 00 00 00 02 28"),
           zeros(12)});

  // Presence 03 puts both texts ahead of the name, the 256-byte one first, which adds 320 bytes to
  // the item.
  RollbackDoc both_texts = sample_rollback();
  both_texts.items[0].text256 = "label";
  both_texts.items[0].text64 = "extra";
  const auto both_texts_bytes =
      cat({hex("0E"), sample_header_bytes(), hex("00 00 00 29 03"), padded("label", 256),
           padded("extra", 64), name_bytes(), hex("00 00 00 00 02 28"), zeros(12)});

  return {
      {"sale, one item", sample_sale(), sample_sale_bytes(), 196},
      {"sale, no items, no third party", no_items, no_items_bytes, 116},
      {"refund, one item", sample_refund(), sample_refund_bytes(), 130},
      {"refund, no items", refund_empty, refund_empty_bytes, 62},
      {"rollback, one item", sample_rollback(), sample_rollback_bytes(), 111},
      {"rollback, presence 03", both_texts, both_texts_bytes, 111 + 320},
  };
}

// Writer and reader are each held to the fixed bytes rather than to one another, so a mistake
// mirrored in both directions still fails here.
TEST(ConverterReceiptDocs, ExamplesWriteAndReadBack) {
  for (const auto& c : wire_cases()) {
    auto bytes = to_bytes(c.doc);
    ASSERT_TRUE(bytes.ok()) << c.name << ": " << to_string(bytes.error());
    EXPECT_EQ(bytes.value(), c.wire) << c.name;
    EXPECT_EQ(c.wire.size(), c.size) << c.name;
    EXPECT_EQ(static_cast<uint8_t>(doc_type(c.doc)), c.wire[0]) << c.name;
    auto back = from_bytes(c.wire);
    ASSERT_TRUE(back.ok()) << c.name << ": " << to_string(back.error());
    EXPECT_EQ(back.value(), c.doc) << c.name;
  }
}

// A round trip without fixed bytes, for items that differ in code form and in which texts they
// have. Several values sit at the top of their fields: section 255, quantity 16777215 (24 bits)
// and the largest amount.
TEST(ConverterReceiptDocs, ListsAndTextsReadBack) {
  SaleDoc sale = sample_sale();
  sale.items.push_back(SaleDocItem{
      255, DocItemCode{DocItemCode::Marked{"label", "extra", "12345678901234"}}, "Молоко",
      16777215, DocAmount{kAmountLimit}, DocAmount{1}, DocAmount{2}});
  sale.markup = DocAmount{kAmountLimit};
  RefundDoc refund = sample_refund();
  refund.items.push_back(RefundDocItem{
      7, DocItemCode{DocItemCode::Scanned{std::nullopt, "x", "4810000000017"}}, "", 1, {}});
  RollbackDoc rollback = sample_rollback();
  rollback.items.push_back(RollbackDocItem{"only 256", std::nullopt, ""});
  rollback.items.push_back(RollbackDocItem{std::nullopt, "only 64", "name"});
  rollback.items.push_back(RollbackDocItem{"", "", ""});
  for (const QelDocument& doc : {QelDocument{sale}, QelDocument{refund}, QelDocument{rollback}}) {
    auto bytes = to_bytes(doc);
    ASSERT_TRUE(bytes.ok()) << to_string(bytes.error());
    auto back = from_bytes(bytes.value());
    ASSERT_TRUE(back.ok()) << to_string(back.error());
    EXPECT_EQ(back.value(), doc);
  }
}

// The presence byte is taken as a whole value and not as a set of bits: 07 and FF have both low
// bits set, yet no text is read and the name follows at once.
TEST(ConverterReceiptDocs, PresenceByteAboveThreeReadsNoText) {
  auto wire = sample_rollback_bytes();
  for (uint8_t p : {0x04, 0x07, 0xFF}) {
    // Position 42 comes after the type byte, the 37-byte header and the four-byte target number.
    wire[42] = p;
    auto back = from_bytes(wire);
    ASSERT_TRUE(back.ok()) << int{p} << ": " << to_string(back.error());
    EXPECT_EQ(back.value(), QelDocument{sample_rollback()}) << int{p};
  }
}

TEST(ConverterReceiptDocs, ZeroFillsAndSignsAreNotLookedAt) {
  auto sale = sample_sale_bytes();
  for (size_t i = sale.size() - 30; i < sale.size(); ++i) sale[i] = 0xA5;
  // The tail starts at 120 = 1 + 37 + 2 + 80. Four bytes of tax number and six of items total lead
  // to the first byte of the discount, which goes from 80 to 00 while the amount stays 10.
  sale[120 + 4 + 6] &= 0x7F;  // the receipt discount without its sign flag
  auto rollback = sample_rollback_bytes();
  for (size_t i = rollback.size() - 12; i < rollback.size(); ++i) rollback[i] = 0xFF;
  EXPECT_EQ(from_bytes(sale).value(), QelDocument{sample_sale()});
  EXPECT_EQ(from_bytes(rollback).value(), QelDocument{sample_rollback()});
}

std::vector<uint8_t> without_last_byte(std::vector<uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

// The number in an incomplete error is the size of the failed read in bits: 240 is the 30-byte
// fill of a sale, 96 the 12-byte fill of a rollback, and 39 the whole units of an amount after its
// sign bit.
TEST(ConverterReceiptDocs, ReadingFailures) {
  const auto header = cat({hex("0D"), sample_header_bytes()});
  const std::pair<std::vector<uint8_t>, CodecError> cases[] = {
      // 10 bytes cannot hold the refund's totals: the second amount fails.
      {cat({header, zeros(10)}), CodecError::incomplete(39)},
      // 30 bytes are read as an item, whose name runs past the end.
      {cat({header, zeros(30)}), CodecError::incomplete(8)},
      // A short zero fill.
      {without_last_byte(sample_sale_bytes()), CodecError::incomplete(240)},
      {without_last_byte(sample_rollback_bytes()), CodecError::incomplete(96)},
      // A sale whose count announces a second item.
      {[] {
         auto w = sample_sale_bytes();
         // Low byte of the 16-bit count at 38 and 39. The reader then takes the tail for a second
         // item and runs out of input.
         w[39] = 2;
         return w;
       }(),
       CodecError::incomplete(8)},
  };
  for (const auto& [wire, error] : cases) EXPECT_EQ(from_bytes(wire).error(), error);
}

TEST(ConverterReceiptDocs, TruncatedOrExtendedInput) {
  for (const auto& c : wire_cases()) {
    // Lists without a count: the header and the trailer alone are a
    // document with no items.
    const size_t empty_list_size = c.wire[0] == 0x0D ? 62 : c.wire[0] == 0x0E ? 60 : 0;
    // The exempt lengths are 1 + 37 + 24 = 62 for a refund and 1 + 37 + 4 + 18 = 60 for a
    // rollback. A sale gets 0, which len never equals because it starts at 1.
    for (size_t len = 1; len < c.wire.size(); ++len) {
      auto got = from_bytes(std::span(c.wire).first(len));
      if (len == empty_list_size) continue;
      ASSERT_FALSE(got.ok()) << c.name << " cut at " << len;
      EXPECT_EQ(got.error().kind, CodecErrorKind::Incomplete) << c.name << " cut at " << len;
    }
    // A sale ends with its zero fill; a refund or rollback reads a surplus
    // byte as the start of one more item.
    auto longer = c.wire;
    longer.push_back(0);
    const auto error = from_bytes(longer).error();
    if (c.wire[0] == 0x0A) EXPECT_EQ(error, CodecError::parse("Too much data")) << c.name;
    else EXPECT_EQ(error.kind, CodecErrorKind::Incomplete) << c.name;
  }
}

TEST(ConverterReceiptDocs, ValuesTheFieldsCannotHoldAreRefused) {
  SaleDoc too_many = sample_sale();
  too_many.items.resize(65536, too_many.items[0]);
  SaleDoc quantity = sample_sale();
  quantity.items[0].quantity = 16777216;
  SaleDoc discount = sample_sale();
  // The sign flag leaves 39 bits for whole units, so the largest amount is 2^39 units less one
  // hundredth, 54975581388799. This is the next value up.
  discount.items[0].discount = DocAmount{kAmountLimit + 1};
  RefundDoc code = sample_refund();
  code.items[0].code = DocItemCode{DocItemCode::Plain{1, "12A4"}};
  RollbackDoc sum = sample_rollback();
  sum.sum = DocAmount{kAmountLimit + 1};
  const std::pair<QelDocument, CodecError> cases[] = {
      {too_many, CodecError::invalid_param("List of 65536 entries exceeds the 16-bit count")},
      {quantity, CodecError::invalid_param("Value 16777216 exceeds the 24-bit field")},
      {discount, CodecError::invalid_param("Amount 54975581388800 exceeds the largest "
                                           "document amount 54975581388799")},
      {code, CodecError::unexpected("code_write: code contains non-digit character: A")},
      {sum, CodecError::invalid_param("Amount 54975581388800 exceeds the largest "
                                      "document amount 54975581388799")},
  };
  for (const auto& [doc, error] : cases) EXPECT_EQ(to_bytes(doc).error(), error);

  // 65535 is the largest number of items the 16-bit count can hold, and it must still be written
  // in full, at 80 bytes an item.
  too_many.items.resize(65535);
  auto most = to_bytes(too_many);
  ASSERT_TRUE(most.ok());
  EXPECT_EQ(most.value().size(), 116 + 65535 * 80);
}

}  // namespace
}  // namespace qel::converter
