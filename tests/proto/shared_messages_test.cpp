// The hand-written codec against the reference implementation: messages built
// with the generated classes decode into our values and encode back to the
// same bytes.
#include <gtest/gtest.h>

#include <string>

#include "messages/cash.hpp"
#include "messages/shared.hpp"
#include "qelcore.pb.h"
#include "support/codec.hpp"
#include "support/deterministic.hpp"

namespace qel::messages {
namespace {

using test::deterministic;

template <class M>
std::string ours(const M& m) {
  return encode_message<std::string>(m);
}

template <class M>
M decode(const std::string& bytes) {
  M m{};
  auto s = decode_message(test::keep(bytes), m);
  EXPECT_TRUE(s.ok()) << s.error().to_string();
  return m;
}

TEST(ReferenceCodec, HeaderInEveryPresenceState) {
  for (int mask = 0; mask < 32; ++mask) {
    qelcore::Deposit pb;
    auto* h = pb.mutable_header();
    if (mask & 1) h->set_cashier("Иван");
    if (mask & 2) h->set_currency("BYN");
    if (mask & 4) h->mutable_at()->set_nanos(mask & 8 ? -1 : 0);
    if (mask & 8) h->set_number(4'000'000'000u);
    if (mask & 16) h->set_cashier_id(mask & 1 ? "" : "x-1");
    pb.set_sum(mask & 2 ? -5 : 0);
    const std::string bytes = deterministic(pb);
    const auto doc = decode<Deposit>(bytes);
    EXPECT_EQ(ours(doc), bytes) << mask;
  }
}

TEST(ReferenceCodec, ResponsesParseWithTheReference) {
  DepositResponse r;
  r.shift_attrs["BYN"] = {100, -3};
  r.shift_attrs["USD"] = {};
  r.shift_attrs[""] = {7, 0};
  r.attrs = CashInOutAttributes{DocumentAttributeValue{5000, 1, 0}};
  r.doc = Deposit{Header{"A", "BYN", Timestamp{1'700'000'000, 0}, 5, ""}, 5000};
  r.bin = {0x0B, 0x00, 0xFF};
  r.total = -1;
  const std::string bytes = ours(r);
  qelcore::DepositResponse pb;
  ASSERT_TRUE(pb.ParseFromString(bytes));
  EXPECT_EQ(pb.shift_attrs().at("BYN").cash_in(), 100);
  EXPECT_EQ(pb.shift_attrs().at("BYN").income(), -3);
  EXPECT_EQ(pb.shift_attrs().count("USD"), 1u);
  EXPECT_EQ(pb.shift_attrs().at("").cash_in(), 7);
  EXPECT_EQ(pb.attrs().cash().sum(), 5000);
  EXPECT_TRUE(pb.doc().header().has_cashier_id());
  EXPECT_EQ(pb.bin(), std::string("\x0B\x00\xFF", 3));
  EXPECT_EQ(pb.total(), -1);
  // Map entries aside (the reference writes empty keys and default values),
  // the bytes are the reference's own.
  pb.clear_shift_attrs();
  r.shift_attrs.clear();
  EXPECT_EQ(deterministic(pb), ours(r));
}

// A request with long texts and hundreds of map entries: nested lengths that
// take two and three bytes, and more nested messages than fit the encoder's
// inline room for their lengths. It comes out as the reference wrote it.
TEST(ReferenceCodec, BigRequestEncodesAsTheReference) {
  qelcore::DepositRequest pb;
  auto* shift = pb.mutable_context()->mutable_shift_ctx();
  for (int i = 0; i < 400; ++i) {
    auto& a = (*shift->mutable_attrs())[std::to_string(10'000 + i)];
    a.set_cash_in(i + 1);
    a.set_income(-i);
  }
  shift->mutable_closed_at()->set_seconds(7);
  pb.mutable_context()->set_tax_number(9);
  auto* h = pb.mutable_doc()->mutable_header();
  std::string cashier(300, 'x');
  cashier += "Иванова";
  h->set_cashier(cashier);
  h->mutable_at()->set_nanos(1);
  h->set_cashier_id(std::string(20'000, 'y'));
  pb.mutable_attrs()->mutable_cash()->set_sum(1);
  const std::string bytes = deterministic(pb);
  EXPECT_EQ(ours(decode<DepositRequest>(bytes)), bytes);
}

TEST(ReferenceCodec, ContextDecodesAsTheReferenceBuiltIt) {
  qelcore::DepositRequest pb;
  auto* ctx = pb.mutable_context();
  ctx->add_currencies("BYN");
  ctx->add_currencies("");
  ctx->set_ch_max_value(-2);
  ctx->set_next_doc_number(1);
  ctx->set_next_shift_number(2);
  ctx->set_device_id(3);
  ctx->set_tax_number(4'294'967'295u);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(-1);
  (*shift->mutable_attrs())["BYN"].set_cash_in(9);
  (*shift->mutable_attrs())["EUR"];
  const auto req = decode<DepositRequest>(deterministic(pb));
  ASSERT_TRUE(req.context);
  EXPECT_EQ(req.context->currencies, (CurrencyList{"BYN", ""}));
  EXPECT_EQ(req.context->ch_max_value, -2);
  EXPECT_EQ(req.context->tax_number, 4'294'967'295u);
  EXPECT_EQ(req.context->shift_ctx->opened_at->seconds, -1);
  EXPECT_FALSE(req.context->shift_ctx->closed_at);
  EXPECT_EQ(req.context->shift_ctx->attrs.at("BYN").cash_in, 9);
  EXPECT_EQ(req.context->shift_ctx->attrs.at("EUR"), GeneralAttributes{});
  EXPECT_FALSE(req.doc);
  EXPECT_FALSE(req.attrs);
}

}  // namespace
}  // namespace qel::messages
