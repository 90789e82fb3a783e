// The requests of the receipt, report and order operations, built in full by
// the reference implementation, go through our decoder and encoder and come
// out as the reference's own bytes; the order's response carries a total that
// the reference reads as an OrderSumRecord.
#include <gtest/gtest.h>

#include <string>

#include "messages/order.hpp"
#include "messages/refund.hpp"
#include "messages/report.hpp"
#include "messages/rollback.hpp"
#include "messages/sale.hpp"
#include "qelcore.pb.h"
#include "support/codec.hpp"
#include "support/deterministic.hpp"

namespace qel::messages {
namespace {

using test::deterministic;

// Map entries here all have keys and non-default values, which the reference
// and our encoder write alike.
template <class M, class PB>
M round_trip(const PB& pb) {
  // Protobuf maps have no fixed entry order, so a plain serialization could list the same entries
  // differently and the whole-byte comparison below would fail without a codec error.
  const std::string bytes = deterministic(pb);
  M m{};
  const auto s = decode_message(test::keep(bytes), m);
  // Not fatal: after a failed decode the comparison still runs on whatever m holds, so one run
  // reports both results.
  EXPECT_TRUE(s.ok()) << s.error().to_string();
  EXPECT_EQ(encode_message<std::string>(m), bytes);
  return m;
}

void fill_header(qelcore::Header* h) {
  h->set_cashier("Иванова");
  h->set_currency("BYN");
  h->mutable_at()->set_seconds(1'700'000'000);
  h->set_number(12);
}

// The amounts agree if quantity counts thousandths, 250 * 1500 / 1000 = 375, though the round trip
// does not depend on it.
void fill_line(qelcore::Item* item) {
  item->set_name("Хлеб");
  item->set_price(250);
  item->set_quantity(1500);
  item->mutable_calculations()->set_sum(375);
}

TEST(OperationsAgainstReference, SaleRequest) {
  qelcore::SaleRequest pb;
  pb.mutable_context()->add_currencies("BYN");
  auto* sale = pb.mutable_doc();
  fill_header(sale->mutable_header());
  fill_line(sale->add_items());
  // An item with no field set still takes a tag and a zero length, so the list must come back with
  // two elements.
  sale->add_items();
  sale->set_tp_tax_number(0);
  sale->mutable_restaurant_information()->set_place(0);
  // Calling the mutable accessor is enough to mark a message field present; an empty markup is
  // therefore written, unlike one never touched.
  sale->mutable_markup();
  sale->mutable_discount()->set_modifier(-5);
  sale->add_payments()->set_sum(400);
  sale->add_payments()->set_type_id(1);
  (*sale->mutable_change())["BYN"] = -1;
  auto* calc = sale->mutable_calculations();
  calc->mutable_cheque()->set_sum(370);
  calc->mutable_items();
  (*calc->mutable_payments())["BYN"].set_cash_change(30);
  (*calc->mutable_payments())["USD"].set_card(1);
  (*calc->mutable_taxes())["20"] = 62;
  (*calc->mutable_taxes())["0"] = 1;
  pb.mutable_attrs()->set_count(3);
  const auto req = round_trip<SaleRequest>(pb);
  // Fatal, because the checks below dereference doc and calculations.
  ASSERT_TRUE(req.doc && req.doc->calculations);
  EXPECT_EQ(req.doc->tp_tax_number, 0u);
  EXPECT_EQ(req.doc->restaurant_information->place, 0u);
  EXPECT_EQ(req.doc->calculations->items, SaleCalculationsSums{});
  // at() throws on a missing key, so a lost entry fails the test instead of reading as a default.
  EXPECT_EQ(req.doc->change.at("BYN"), -1);
}

TEST(OperationsAgainstReference, RefundAndRollbackRequests) {
  qelcore::RefundRequest refund;
  fill_header(refund.mutable_doc()->mutable_header());
  fill_line(refund.mutable_doc()->add_items());
  // Currency has presence, so an empty text is written and differs from an absent one.
  refund.mutable_doc()->add_payments()->set_currency("");
  auto* calc = refund.mutable_doc()->mutable_calculations();
  calc->set_sum(-3);
  (*calc->mutable_payments())["BYN"].set_other(375);
  refund.mutable_attrs();
  EXPECT_EQ(round_trip<RefundRequest>(refund).doc->calculations->payments.at("BYN").other, 375);

  qelcore::RollbackRequest rollback;
  auto* doc = rollback.mutable_doc();
  fill_header(doc->mutable_header());
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // at the zero byte.
  doc->set_target(std::string("\x01\x00\xFF", 3));
  doc->set_target_number(4'294'967'295u);
  // A negative int32 or int64 is sign-extended to a ten-byte varint, the longest form.
  doc->set_sum(-1);
  doc->set_uid("u");
  // Filler with the lengths of a bign signature, 48 bytes, and public key, 64 bytes.
  doc->set_signature(std::string(48, '\x5A'));
  doc->set_pub_key(std::string(64, '\xA5'));
  EXPECT_EQ(round_trip<RollbackRequest>(rollback).doc->pub_key.size(), 64u);
}

TEST(OperationsAgainstReference, ReportRequest) {
  qelcore::ReportRequest pb;
  pb.mutable_context()->set_device_id(1);
  // The first number is above the last; both must pass through unchanged.
  pb.set_first_sale(4'294'967'295u);
  pb.set_last_sale(9);
  pb.mutable_close_at();
  auto& byn = (*pb.mutable_attrs())["BYN"];
  byn.mutable_deposits()->mutable_cash()->set_sum(5);
  byn.mutable_withdraws();
  byn.mutable_sales()->set_sum(-7);
  (*byn.mutable_rollbacks()->mutable_sections())["1"].set_count(1);
  byn.mutable_orders()->mutable_moved()->set_quantity(1000);
  (*pb.mutable_attrs())["USD"].mutable_ch_withdraws();
  const auto req = round_trip<ReportRequest>(pb);
  // An empty close_at must stay present, while refunds, never touched in the USD entry, must stay
  // absent.
  EXPECT_TRUE(req.close_at);
  EXPECT_FALSE(req.attrs.at("USD")->refunds);
}

TEST(OperationsAgainstReference, OrderRequestAndResponse) {
  qelcore::OrderRequest pb;
  auto* order = pb.mutable_doc();
  auto* header = order->mutable_header();
  header->mutable_state()->set_id("7");
  header->mutable_state()->set_open_shift_number(3);
  header->mutable_at()->set_nanos(-1);
  header->set_cashier("A");
  header->set_table(5);
  header->set_place(0);
  header->set_currency("");
  fill_line(order->add_items());
  order->mutable_markup()->set_name("");
  order->mutable_prepayments()->set_sum(100);
  order->mutable_items_sums()->set_markups(1);
  order->mutable_cheque_sums();
  pb.mutable_attrs()->mutable_opened();
  // All 64 bits set, so a decoder or encoder that narrows the value changes it.
  pb.set_prev_order_sum(~uint64_t{0});
  const auto req = round_trip<OrderRequest>(pb);
  EXPECT_EQ(req.doc->header->currency, "");
  EXPECT_EQ(req.prev_order_sum, ~uint64_t{0});

  // The total is encoded on its own and carried as plain bytes, which is why it takes a second
  // parse below. Its value, one less than prev_order_sum, keeps the two apart.
  OrderResponse r{req.doc, OrdersAttributes{}, encode_message(OrderSumRecord{~uint64_t{0} - 1})};
  qelcore::OrderResponse back;
  ASSERT_TRUE(back.ParseFromString(encode_message<std::string>(r)));
  qelcore::OrderSumRecord total;
  ASSERT_TRUE(total.ParseFromString(back.order_sum()));
  EXPECT_EQ(total.total(), ~uint64_t{0} - 1);
  // Here the order has gone through our decoder and encoder and back into the reference;
  // serializing both sides the same way compares it with the original.
  EXPECT_EQ(deterministic(back.doc()), deterministic(pb.doc()));
}

}  // namespace
}  // namespace qel::messages
