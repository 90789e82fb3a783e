/*
 * Checks the binary form of the shift report: a fixed head, a one-byte count, then one block of
 * counters per currency, each ending in a flags byte that announces optional blocks.
 * sample_report() and kSampleHead describe the same head, and the tests append block bytes to it
 * and compare in both directions. With the count the head takes 34 bytes and a block without
 * optional parts takes 108, and the offsets and sizes below are built from these two numbers.
 */
#include <gtest/gtest.h>

#include "converter/docs.hpp"
#include "converter/hex.hpp"

namespace qel::converter {
namespace {

using testing::cat;
using testing::hex;
using testing::zeros;

ReportDoc sample_report() {
  ReportDoc report;
  report.tax_number = 123456789;
  report.device_id = 42;
  report.opened_at = DocDateTime{2023, 11, 15, 1, 13, 20};
  report.closed_at = DocDateTime{2023, 11, 15, 15, 6, 40};
  report.shift_number = 7;
  report.first_sale = 1;
  report.last_sale = 10;
  report.currencies = {default_currency_counters()};
  return report;
}

// A date is month, day, year less 2000, hour, minute, second, one byte each: 0B 0F 17 01 0D 14 is
// 15 November 2023, 01:13:20. The block count is not part of this string, so each test adds its
// own.
const char* const kSampleHead =
    "0F 07 5B CD 15 00 00 00 2A 0B 0F 17 01 0D 14 0B 0F 17 0F 06 28 00 07 00 00 00 00 00 01 00 "
    "00 00 0A";

// Small values on the wire: a count of 16 or 24 bits, an amount below 1.00.
std::vector<uint8_t> c16(uint8_t n) { return {0, n}; }
std::vector<uint8_t> c24(uint8_t n) { return {0, 0, n}; }
std::vector<uint8_t> amt(uint8_t v) { return {0, 0, 0, 0, 0, v}; }

// A block whose every field holds its own value, 1 to 26 in the order of the
// block's table, and its wire form.
CurrencyCounters numbered_block() {
  // Distinct values make a swap of two fields visible, which equal or zero values would hide. The
  // reserved pairs are numbered too, since they take their place on the wire like the others.
  CurrencyCounters b;
  b.currency = "USD";
  b.sales_count = 1;
  b.sales_total = DocAmount{2};
  b.sales_cashless = DocAmount{3};
  b.sales_cash = DocAmount{4};
  b.refunds = {5, DocAmount{6}};
  b.deposits = {7, DocAmount{8}};
  b.withdraws = {9, DocAmount{10}};
  b.ch_withdraws = {11, DocAmount{12}};
  b.reserved1 = {13, DocAmount{14}};
  b.rollbacks = {15, DocAmount{16}};
  b.reserved2 = {17, DocAmount{18}};
  b.sales_si = {19, DocAmount{20}};
  b.sales_ukz = {21, DocAmount{22}};
  b.refunds_si_count = 23;
  b.refunds_ukz_count = 24;
  b.rollbacks_si_count = 25;
  b.rollbacks_ukz_count = 26;
  return b;
}

// The widths differ between neighbours: the si and ukz counts of sales and refunds take 24 bits,
// while those of rollbacks take 16 like the remaining counts. The closing 00 is the flags byte,
// with no optional block after it.
std::vector<uint8_t> numbered_block_bytes() {
  return cat({hex("55 53 44"), c16(1), amt(2), amt(3), amt(4), c16(5), amt(6), c16(7), amt(8),
              c16(9), amt(10), c16(11), amt(12), c16(13), amt(14), c16(15), amt(16), c16(17),
              amt(18), c24(19), amt(20), c24(21), amt(22), c24(23), c24(24), c16(25), c16(26),
              hex("00")});
}

// The default block is its three-letter currency, 104 zero bytes of counters and a zero flags
// byte, so the report is 34 + 108 = 142 bytes.
TEST(ConverterReportDoc, DefaultBlockReportIs142Bytes) {
  const auto wire = cat({hex(kSampleHead), hex("01 42 59 4E"), zeros(105)});
  auto bytes = to_bytes(sample_report());
  ASSERT_TRUE(bytes.ok()) << to_string(bytes.error());
  EXPECT_EQ(bytes.value(), wire);
  EXPECT_EQ(wire.size(), 142u);
  EXPECT_EQ(doc_type(sample_report()), DocType::Report);
  EXPECT_EQ(from_bytes(wire).value(), QelDocument{sample_report()});
}

// The numbered block is placed second, so the reader also has to find where the first one ends.
TEST(ConverterReportDoc, BlocksWriteInTheOrderOfTheirFields) {
  ReportDoc report = sample_report();
  report.currencies.push_back(numbered_block());
  const auto wire =
      cat({hex(kSampleHead), hex("02 42 59 4E"), zeros(105), numbered_block_bytes()});
  EXPECT_EQ(to_bytes(report).value(), wire);
  EXPECT_EQ(from_bytes(wire).value(), QelDocument{report});
}

// Bit 01 of the flags announces the orders block, five pairs of 3 + 6 bytes, and bit 02 the
// third-party block, two pairs of 2 + 6 bytes. With both set the orders come first, giving 45 + 16
// = 61 bytes after the flags.
TEST(ConverterReportDoc, OptionalBlocksAndTheirFlags) {
  OrdersCounters orders{{1, DocAmount{2}}, {3, DocAmount{4}}, {5, DocAmount{6}},
                        {7, DocAmount{8}}, {9, DocAmount{10}}};
  ThirdPartyCounters third{{11, DocAmount{12}}, {13, DocAmount{14}}};
  const auto orders_bytes = cat({c24(1), amt(2), c24(3), amt(4), c24(5), amt(6), c24(7), amt(8),
                                 c24(9), amt(10)});
  const auto third_bytes = cat({c16(11), amt(12), c16(13), amt(14)});
  struct Case {
    std::optional<OrdersCounters> orders;
    std::optional<ThirdPartyCounters> third_party;
    uint8_t flags;
    std::vector<uint8_t> after_flags;
  };
  const Case cases[] = {
      {orders, std::nullopt, 0x01, orders_bytes},
      {std::nullopt, third, 0x02, third_bytes},
      {orders, third, 0x03, cat({orders_bytes, third_bytes})},
      {OrdersCounters{}, std::nullopt, 0x01, zeros(45)},
  };
  for (const auto& c : cases) {
    ReportDoc report = sample_report();
    report.currencies[0].blocks = {c.orders, c.third_party};
    const auto wire =
        cat({hex(kSampleHead), hex("01 42 59 4E"), zeros(104), {c.flags}, c.after_flags});
    EXPECT_EQ(to_bytes(report).value(), wire) << int{c.flags};
    // Taking off the 34 bytes of head and count leaves the block alone: 108 bytes plus whatever
    // the flags announced.
    EXPECT_EQ(wire.size() - 34, 108 + c.after_flags.size()) << int{c.flags};
    EXPECT_EQ(from_bytes(wire).value(), QelDocument{report}) << int{c.flags};
  }
}

// Reading only, because the unknown bit 04 has no place in the document and writing it back would
// give different bytes. Here the flags are tested bit by bit, so 05 still means orders.
TEST(ConverterReportDoc, FlagBitsThatAnnounceNothingAreIgnored) {
  const auto block = cat({hex("42 59 4E"), zeros(104)});
  // 04: no optional block, the next block follows; 05: orders only.
  const auto wire = cat({hex(kSampleHead), hex("02"), block, hex("04"), block, hex("05"),
                         zeros(45)});
  ReportDoc expected = sample_report();
  expected.currencies.push_back(default_currency_counters());
  expected.currencies[1].blocks.orders = OrdersCounters{};
  EXPECT_EQ(from_bytes(wire).value(), QelDocument{expected});
}

TEST(ConverterReportDoc, ReadingEdges) {
  ReportDoc no_blocks = sample_report();
  no_blocks.currencies.clear();
  EXPECT_EQ(from_bytes(cat({hex(kSampleHead), hex("00")})).value(), QelDocument{no_blocks});

  ReportDoc nul_currency = sample_report();
  // The explicit length keeps the trailing NUL, which a plain literal would lose. The reader must
  // return the three currency bytes as they are, without trimming.
  nul_currency.currencies[0].currency = std::string("BY\0", 3);
  EXPECT_EQ(from_bytes(cat({hex(kSampleHead), hex("01 42 59 00"), zeros(105)})).value(),
            QelDocument{nul_currency});

  // In order: a second block announced but missing, one byte too many, the flags byte missing, an
  // orders block one byte short, month 13, and a currency that is not UTF-8.
  const std::pair<std::vector<uint8_t>, CodecError> failures[] = {
      {cat({hex(kSampleHead), hex("02 42 59 4E"), zeros(105)}), CodecError::incomplete(8)},
      {cat({hex(kSampleHead), hex("01 42 59 4E"), zeros(106)}), CodecError::parse("Too much data")},
      {cat({hex(kSampleHead), hex("01 42 59 4E"), zeros(104)}), CodecError::incomplete(8)},
      {cat({hex(kSampleHead), hex("01 42 59 4E"), zeros(104), hex("01"), zeros(44)}),
       CodecError::incomplete(8)},
      {cat({hex("0F"), zeros(8), hex("0D 00 17 00 00 00")}), CodecError::invalid_param("Invalid date")},
      {cat({hex(kSampleHead), hex("01 42 FF 4E"), zeros(105)}),
       CodecError::parse("invalid utf-8 sequence of 1 bytes from index 1")},
  };
  for (const auto& [wire, error] : failures) EXPECT_EQ(from_bytes(wire).error(), error);
}

// Counts are cut to the low bits of their field without an error, unlike amounts, which are
// refused when too large. 0x01000005 in 24 bits leaves 00 00 05.
TEST(ConverterReportDoc, CountsWrapInTheirWidths) {
  ReportDoc report = sample_report();
  auto& b = report.currencies[0];
  b.sales_si.count = 0x01000005;
  b.refunds_ukz_count = 0xFFFFFFFF;
  const auto wire = to_bytes(report).value();
  // Offsets inside the block: 3 for the currency, 20 for the sales count and its three amounts,
  // and 7 pairs of 8 bytes make 79. The refunds ukz count lies 9 + 9 + 3 bytes further, at 100.
  EXPECT_EQ(std::vector(wire.begin() + 34 + 79, wire.begin() + 34 + 82), hex("00 00 05"));
  EXPECT_EQ(std::vector(wire.begin() + 34 + 100, wire.begin() + 34 + 103), hex("FF FF FF"));
}

// One value past each field: 256 blocks for an 8-bit count, an amount above the limit inside an
// optional block, a four-letter currency in the second block, and year 2256, whose offset from
// 2000 no longer fits a byte.
TEST(ConverterReportDoc, ValuesTheFieldsCannotHoldAreRefused) {
  ReportDoc too_many = sample_report();
  too_many.currencies.resize(256, default_currency_counters());
  ReportDoc amount = sample_report();
  amount.currencies[0].blocks.third_party = ThirdPartyCounters{};
  amount.currencies[0].blocks.third_party->rollbacks.sum = DocAmount{kAmountLimit + 1};
  ReportDoc currency = sample_report();
  currency.currencies.push_back(default_currency_counters());
  currency.currencies[1].currency = "EURO";
  ReportDoc year = sample_report();
  year.closed_at.year = 2256;
  const std::pair<ReportDoc, CodecError> cases[] = {
      {too_many, CodecError::invalid_param("List of 256 entries exceeds the 8-bit count")},
      {amount, CodecError::invalid_param("Amount 54975581388800 exceeds the largest document "
                                         "amount 54975581388799")},
      {currency, CodecError::invalid_param("Invalid currency name")},
      {year, CodecError::invalid_param("Year out of range: 2256")},
  };
  for (const auto& [doc, error] : cases) EXPECT_EQ(to_bytes(doc).error(), error);
  // 255 blocks are the most the count can hold: 34 + 255 * 108 = 27574 bytes.
  too_many.currencies.resize(255);
  EXPECT_EQ(to_bytes(too_many).value().size(), 34 + 255 * 108u);
}

}  // namespace
}  // namespace qel::converter
