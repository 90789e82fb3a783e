// The report and order messages on the wire: the byte forms of the order's
// header and total, how occurrences merge, and the error paths.
#include <gtest/gtest.h>

#include "messages/order.hpp"
#include "messages/report.hpp"
#include "support/codec.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::bytes;
using test::ByteVec;
using test::cat;
using test::decode_ok;
using test::encode;
using test::lfield;
using test::sfield;
using test::vfield;

// Expected bytes are written by hand rather than built with the wire helpers, so a mistake shared
// by encoder and helpers cannot hide here.
TEST(ReportOrderMessages, EncodedForms) {
  Order order;
  // The fifth value is a present 0 and still goes out as 60 00, while the absent last one leaves
  // no bytes. The header's length 0x16 is 22: 7 for the state, 8 for the timestamp, 3 for "A" and
  // 2 for each number.
  order.header = OrderHeader{OrderState{"7", 3}, Timestamp{1'700'000'000, 0}, "A", 5, 0, std::nullopt};
  OrderHeader empty_currency;
  // Present but empty differs from absent: this gives key 6A (field 13) with length 0, whereas a
  // default header gives no bytes.
  empty_currency.currency = "";
  OrderResponse with_total;
  // The total is held as an already encoded record: 1500 becomes 08 DC 0B, which field 3 then
  // wraps with its length.
  with_total.order_sum = encode_message(OrderSumRecord{1500});
  // A record of 0 encodes to no bytes, so field 3 is left out, but the default order and
  // attributes are present and each leave a key with length 0.
  OrderResponse zero_total{Order{}, OrdersAttributes{}, encode_message(OrderSumRecord{0})};
  Order sums;
  // Output follows field numbers, not the order of assignment: prepayments (20) come before the
  // items sums (30) and the cheque sums (31).
  sums.items_sums = SaleCalculationsSums{0, 0, 1};
  sums.cheque_sums.emplace();
  sums.prepayments.emplace();

  EXPECT_EQ(encode(order), bytes({0x0A, 0x16, 0x0A, 0x05, 0x0A, 0x01, 0x37, 0x10, 0x03, 0x1A, 0x06, 0x08,
                                  0x80, 0xE2, 0xCF, 0xAA, 0x06, 0x52, 0x01, 0x41, 0x58, 0x05, 0x60, 0x00}));
  EXPECT_EQ(encode(empty_currency), bytes({0x6A, 0x00}));
  EXPECT_EQ(encode(OrderHeader{}), ByteVec{});
  EXPECT_EQ(encode(with_total), bytes({0x1A, 0x03, 0x08, 0xDC, 0x0B}));
  EXPECT_EQ(encode(zero_total), bytes({0x0A, 0x00, 0x12, 0x00}));
  EXPECT_EQ(encode(sums), bytes({0xA2, 0x01, 0x00, 0xF2, 0x01, 0x02, 0x18, 0x01, 0xFA, 0x01, 0x00}));
  // The report's bytes are carried as given; the explicit zero in 10 00 is not dropped.
  EXPECT_EQ(encode(ReportResponse{bytes({0x10, 0x00})}), bytes({0x0A, 0x02, 0x10, 0x00}));
}

TEST(ReportOrderMessages, Decoding) {
  // A key that comes again replaces the earlier counters whole; `sales` twice
  // in one entry merges; an entry without a value holds seven absent fields.
  const ByteVec sales_count = lfield(4, vfield(1, 2));
  const ByteVec sales_sum = lfield(4, vfield(2, 9));
  const auto report = decode_ok<ReportRequest>(cat({
      vfield(2, (uint64_t{1} << 32) + 4),
      lfield(5, cat({sfield(1, "BYN"), lfield(2, lfield(1, {}))})),
      lfield(5, cat({sfield(1, "BYN"), lfield(2, cat({sales_count, sales_sum}))})),
      lfield(5, sfield(1, "USD")),
      lfield(4, {}),
  }));
  EXPECT_EQ(report.first_sale, 4u);
  ASSERT_TRUE(report.close_at);
  ASSERT_EQ(report.attrs.size(), 2u);
  ASSERT_TRUE(report.attrs.at("BYN"));
  const DocumentsAttributes& byn = *report.attrs.at("BYN");
  EXPECT_FALSE(byn.deposits);
  ASSERT_TRUE(byn.sales);
  EXPECT_EQ(byn.sales->count, 2u);
  EXPECT_EQ(byn.sales->sum, 9);
  EXPECT_FALSE(report.attrs.at("USD"));  // an entry without counters holds none

  // A zero previous sum is present; two prepayments merge into one payment
  // and echo as one field.
  const auto order = decode_ok<OrderRequest>(cat({
      vfield(10, 0),
      lfield(2, cat({lfield(20, vfield(2, 5)), lfield(20, sfield(5, "BYN")),
                     lfield(1, lfield(1, sfield(1, "7"))), lfield(1, vfield(11, 2))})),
  }));
  EXPECT_EQ(order.prev_order_sum, 0u);
  ASSERT_TRUE(order.doc && order.doc->prepayments && order.doc->header);
  EXPECT_EQ(order.doc->prepayments->sum, 5);
  EXPECT_EQ(order.doc->prepayments->currency, "BYN");
  EXPECT_EQ(order.doc->header->state, (OrderState{"7", 0}));
  EXPECT_EQ(order.doc->header->table, 2u);
  EXPECT_FALSE(order.doc->header->currency);
  EXPECT_EQ(encode(*order.doc),
            cat({lfield(1, cat({lfield(1, sfield(1, "7")), vfield(11, 2)})),
                 lfield(20, cat({vfield(2, 5), sfield(5, "BYN")}))}));

  // The previous sum keeps all 64 bits.
  EXPECT_EQ(decode_ok<OrderRequest>(vfield(10, ~uint64_t{0})).prev_order_sum, ~uint64_t{0});
}

TEST(ReportOrderMessages, DecodingFailuresAndTheirPaths) {
  // Read inside a map value, the nested field 1s are deposits, cash and sum, the last sent as
  // text.
  const ByteVec bad_sum = lfield(1, lfield(1, sfield(1, "")));
  // Paths run from the innermost field outwards. A map entry adds just the map's own field, with
  // no step for its key or value.
  const std::vector<test::DecodeFailure> reports = {
      {"DepositSumAsText",
       lfield(5, cat({sfield(1, "BYN"), lfield(2, bad_sum)})),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"DocumentAttributeValue", "sum"},
        {"CashInOutAttributes", "cash"},
        {"DocumentsAttributes", "deposits"},
        {"ReportRequest", "attrs"}}},
      {"LastSaleAsFixed", bytes({0x19, 1, 2, 3, 4, 5, 6, 7, 8}),
       "invalid wire type: SixtyFourBit (expected Varint)", {{"ReportRequest", "last_sale"}}},
  };
  test::expect_failures<ReportRequest>(reports);
  // The wire type is checked against the field even when the value is empty, and a message field
  // of the wrong type is reported at its holder, as with `cheque_sums`.
  const std::vector<test::DecodeFailure> orders = {
      {"ShiftNumberAsText",
       lfield(2, lfield(1, lfield(1, sfield(2, "")))),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"OrderState", "open_shift_number"},
        {"OrderHeader", "state"},
        {"Order", "header"},
        {"OrderRequest", "doc"}}},
      {"CurrencyNotUtf8",
       lfield(2, lfield(1, lfield(13, {0xC0}))),
       "invalid string value: data is not UTF-8 encoded",
       {{"OrderHeader", "currency"}, {"Order", "header"}, {"OrderRequest", "doc"}}},
      {"ChequeSumsAsVarint",
       lfield(2, vfield(31, 0)),
       "invalid wire type: Varint (expected LengthDelimited)",
       {{"Order", "cheque_sums"}, {"OrderRequest", "doc"}}},
      {"PrevSumAsText", sfield(10, ""), "invalid wire type: LengthDelimited (expected Varint)",
       {{"OrderRequest", "prev_order_sum"}}},
  };
  test::expect_failures<OrderRequest>(orders);
}

}  // namespace
}  // namespace qel::messages
