// The registration of an order as a host drives it: requests built and
// responses parsed with the classes generated from the published schema.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "qelcore.h"
#include "qelcore.pb.h"

namespace {

struct Call {
  uint8_t status = 0;
  std::string reply;
};

// Runs one order through the C interface and returns what came back. For an undecodable request
// there is no buffer to copy or free, so the reply stays empty.
Call call_order(const qelcore::OrderRequest& req) {
  const std::string bytes = req.SerializeAsString();
  uint8_t* out = nullptr;
  size_t len = 0;
  Call c;
  c.status = qelcore_register_order(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    &out, &len);
  if (c.status != QELCORE_UNDECODABLE) {
    c.reply.assign(reinterpret_cast<const char*>(out), len);
    qelcore_free_buffer(out, len);
  }
  return c;
}

// All times in these tests are offsets from this opening of the shift.
constexpr int64_t kOpened = 1'700'000'000;

// An order of soup (10.00, 20 % VAT) and two teas (2.50 each): 15.00 in all.
qelcore::OrderRequest make_request() {
  // The header names no currency, so tests built on this request rely on BYN being assumed. Every
  // call returns a fresh message that a case may change freely.
  qelcore::OrderRequest req;
  auto* ctx = req.mutable_context();
  ctx->add_currencies("BYN");
  ctx->mutable_shift_ctx()->mutable_opened_at()->set_seconds(kOpened);
  auto* header = req.mutable_doc()->mutable_header();
  header->mutable_state()->set_id("T5-17");
  header->mutable_state()->set_open_shift_number(3);
  header->mutable_at()->set_seconds(kOpened + 600);
  header->set_cashier("Иванова");
  header->set_table(5);
  auto* soup = req.mutable_doc()->add_items();
  soup->set_name("Суп");
  soup->set_price(1'000);
  // Quantities are in thousandths: 1,000 is one unit, and the 2,000 of the tea makes 250 * 2 =
  // 500.
  soup->set_quantity(1'000);
  soup->set_tax_rate(20);
  soup->mutable_section()->set_code(3);
  auto* tea = req.mutable_doc()->add_items();
  tea->set_name("Чай");
  tea->set_price(250);
  tea->set_quantity(2'000);
  // An order does not touch the closed counter, so this 4 has to come back unchanged.
  req.mutable_attrs()->mutable_closed()->set_count(4);
  return req;
}

// The checks are EXPECTs since the function returns a value. On failure the caller gets whatever
// was parsed, possibly an empty message.
qelcore::OrderResponse parse_ok(const Call& c) {
  qelcore::OrderResponse resp;
  EXPECT_EQ(c.status, QELCORE_OK);
  EXPECT_TRUE(resp.ParseFromString(c.reply));
  return resp;
}

std::string key_of(const Call& c) {
  qelcore::ErrorReply reply;
  EXPECT_EQ(c.status, QELCORE_ERROR);
  EXPECT_TRUE(reply.ParseFromString(c.reply));
  return reply.key();
}

// Adds a third line at index 2, with a marking code as scan1 and a 13-digit GTIN as scan4. The
// returned item belongs to the request and must not outlive it.
qelcore::Item* marked_item(qelcore::OrderRequest& req, uint32_t quantity) {
  auto* item = req.mutable_doc()->add_items();
  item->set_name("Вода");
  item->set_price(300);
  item->set_quantity(quantity);
  auto* scans = item->mutable_code()->mutable_scan_list();
  scans->add_scans()->set_scan1("0104600439931256215NzK3fmAaaZB0");
  scans->add_scans()->set_scan4("4600439931256");
  return item;
}

TEST(HostOrder, NewOrderIsPricedEchoedAndOpened) {
  auto req = make_request();
  req.mutable_doc()->mutable_items_sums()->set_sum(99);  // replaced by the computed sums
  const auto resp = parse_ok(call_order(req));
  // The sum record is a protobuf message in bytes: 0x08 is field 1 as a varint, and 0xDC 0x0B is
  // 0x5C + 11 * 128 = 92 + 1,408 = 1,500.
  EXPECT_EQ(resp.order_sum(), "\x08\xDC\x0B");
  ASSERT_EQ(resp.doc().items_size(), 2);
  const auto& soup = resp.doc().items(0).calculations();
  EXPECT_EQ(soup.sum(), 1'000);
  ASSERT_TRUE(soup.has_tax1());
  // The tax is contained in the price: 1,000 * 20 / 120 is 166.67, rounded to 167.
  EXPECT_EQ(soup.tax1(), 167);
  EXPECT_FALSE(soup.has_marking());
  EXPECT_EQ(resp.doc().items(0).section().code(), 3u);
  EXPECT_EQ(resp.doc().items(1).calculations().sum(), 500);
  // The tea was sent without a rate, so the tax must be absent and not merely 0.
  EXPECT_FALSE(resp.doc().items(1).calculations().has_tax1());
  EXPECT_EQ(resp.doc().items_sums().sum(), 1'500);
  EXPECT_EQ(resp.doc().cheque_sums().sum(), 1'500);
  EXPECT_EQ(resp.doc().header().SerializeAsString(), req.doc().header().SerializeAsString());
  // The currency assumed for the order is not written into the echoed header.
  EXPECT_FALSE(resp.doc().header().has_currency());
  ASSERT_TRUE(resp.attrs().has_opened());
  EXPECT_EQ(resp.attrs().opened().count(), 1);
  EXPECT_EQ(resp.attrs().opened().sum(), 1'500);
  EXPECT_EQ(resp.attrs().closed().count(), 4);
  EXPECT_FALSE(resp.attrs().has_corrected());
}

// The change against the previous total picks the counter. Growth from 1,000 to 1,500 adds 500 to
// opened without counting the order again; a drop from 2,000 adds one correction of 500.
TEST(HostOrder, PreviousTotalDecidesTheCounter) {
  struct Case {
    const char* name;
    std::optional<uint64_t> prev;
    std::optional<std::pair<int64_t, int64_t>> opened;     // count, sum
    std::optional<std::pair<int64_t, int64_t>> corrected;  // count, sum
  };
  const Case cases[] = {
      {"new", std::nullopt, {{1, 1'500}}, std::nullopt},
      {"grown from 1,000", 1'000, {{0, 500}}, std::nullopt},
      {"shrunk from 2,000", 2'000, std::nullopt, {{1, 500}}},
      {"unchanged", 1'500, std::nullopt, std::nullopt},
      {"registered before at 0", 0, {{0, 1'500}}, std::nullopt},
  };
  for (const Case& k : cases) {
    auto req = make_request();
    // The field is set only when the case has a value, because 0 and absent differ: an order
    // registered before at 0 adds its 1,500 with a count of 0, a new one with a count of 1.
    if (k.prev) req.set_prev_order_sum(*k.prev);
    const auto resp = parse_ok(call_order(req));
    EXPECT_EQ(resp.attrs().has_opened(), k.opened.has_value()) << k.name;
    if (k.opened) {
      EXPECT_EQ(resp.attrs().opened().count(), k.opened->first) << k.name;
      EXPECT_EQ(resp.attrs().opened().sum(), k.opened->second) << k.name;
    }
    EXPECT_EQ(resp.attrs().has_corrected(), k.corrected.has_value()) << k.name;
    if (k.corrected) {
      EXPECT_EQ(resp.attrs().corrected().count(), k.corrected->first) << k.name;
      EXPECT_EQ(resp.attrs().corrected().sum(), k.corrected->second) << k.name;
    }
    EXPECT_EQ(resp.attrs().closed().count(), 4) << k.name;
  }
  auto same = make_request();
  same.set_prev_order_sum(1'500);
  // With an unchanged total the counters must come back byte for byte, without empty opened or
  // corrected entries.
  EXPECT_EQ(parse_ok(call_order(same)).attrs().SerializeAsString(),
            same.attrs().SerializeAsString());
}

TEST(HostOrder, ZeroTotalHasNoSumRecordButCountsTheOrder) {
  auto req = make_request();
  // The discount equals the total of 1,000 + 500, which is still allowed; one more is refused in
  // Refusals.
  req.mutable_doc()->mutable_discount()->set_modifier(1'500);
  const Call c = call_order(req);
  const auto resp = parse_ok(c);
  EXPECT_EQ(resp.order_sum(), "");
  // An empty field in the reply would cost a tag and a zero length that parsing and serializing
  // again drops, so the sizes would then differ.
  EXPECT_EQ(resp.SerializeAsString().size(), c.reply.size());  // no empty field 3 either
  EXPECT_EQ(resp.doc().cheque_sums().discounts(), 1'500);
  EXPECT_EQ(resp.doc().cheque_sums().sum(), 0);
  EXPECT_EQ(resp.attrs().opened().count(), 1);
  EXPECT_EQ(resp.attrs().opened().sum(), 0);
}

TEST(HostOrder, AcceptedShapes) {
  {  // a cashier's name has no length limit in an order
    auto req = make_request();
    std::string name;
    // Each letter takes two bytes in UTF-8, so the name is 100 characters and 200 bytes long.
    for (int i = 0; i < 100; ++i) name += "Я";
    req.mutable_doc()->mutable_header()->set_cashier(name);
    EXPECT_EQ(parse_ok(call_order(req)).doc().header().cashier(), name);
  }
  // The two values lie just outside the range on either side, and the order is accepted without
  // the section instead of being refused.
  for (const uint32_t code : {0u, 256u}) {  // a section the order cannot use is dropped
    auto req = make_request();
    req.mutable_doc()->mutable_items(0)->mutable_section()->set_code(code);
    EXPECT_FALSE(parse_ok(call_order(req)).doc().items(0).has_section()) << code;
  }
  {  // the largest quantity
    auto req = make_request();
    // At a price of 1 the sum is 16,777,214 / 1,000 = 16,777.214, and the fraction is rounded
    // down.
    req.mutable_doc()->mutable_items(1)->set_quantity(16'777'214);
    req.mutable_doc()->mutable_items(1)->set_price(1);
    EXPECT_EQ(parse_ok(call_order(req)).doc().items(1).calculations().sum(), 16'777);
  }
  {  // a marked line of one unit
    auto req = make_request();
    marked_item(req, 1'000);
    const auto resp = parse_ok(call_order(req));
    EXPECT_TRUE(resp.doc().items(2).calculations().has_marking());
    // The bytes after the tag are 0x08 + 14 * 128 = 8 + 1,792, which is 1,500 plus the marked line
    // of 300.
    EXPECT_EQ(resp.order_sum(), "\x08\x88\x0E");  // 1,800
  }
  {  // an explicit currency among the context's
    auto req = make_request();
    req.mutable_context()->add_currencies("USD");
    req.mutable_doc()->mutable_header()->set_currency("USD");
    EXPECT_EQ(parse_ok(call_order(req)).doc().header().currency(), "USD");
  }
}

// Each case spoils a fresh request in one respect and names the error key expected for it. The
// changes are plain function pointers, so their lambdas must capture nothing; kOpened is usable
// because it is a namespace constant.
TEST(HostOrder, Refusals) {
  using Change = void (*)(qelcore::OrderRequest&);
  struct Case {
    const char* name;
    Change change;
    const char* key;
  };
  const Case cases[] = {
      {"no header", [](qelcore::OrderRequest& r) { r.mutable_doc()->clear_header(); },
       "qel.core.receipt.header.missing"},
      {"BYN not accepted",
       [](qelcore::OrderRequest& r) {
         // The order names no currency and is taken as BYN, which a context with USD alone does
         // not accept.
         r.mutable_context()->clear_currencies();
         r.mutable_context()->add_currencies("USD");
       },
       "qel.core.receipt.currency"},
      {"empty currency",
       [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_header()->set_currency(""); },
       "qel.core.receipt.currency"},
      {"closed shift",
       [](qelcore::OrderRequest& r) {
         // The closing time is present but empty. Presence alone closes the shift, whatever the
         // time says.
         r.mutable_context()->mutable_shift_ctx()->mutable_closed_at();
       },
       "qel.core.receipt.shift.closed"},
      {"no time", [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_header()->clear_at(); },
       "qel.core.receipt.header.datetime"},
      {"a day too late",
       [](qelcore::OrderRequest& r) {
         // A day has 86,400 seconds, so this is one second past 24 hours after the opening.
         r.mutable_doc()->mutable_header()->mutable_at()->set_seconds(kOpened + 86'401);
       },
       "qel.core.receipt.shift.24h"},
      {"no lines", [](qelcore::OrderRequest& r) { r.mutable_doc()->clear_items(); },
       "qel.core.receipt.items.empty"},
      {"empty name",
       [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_items(1)->set_name(""); },
       "qel.core.receipt.items.name.empty"},
      {"negative price",
       [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_items(1)->set_price(-1); },
       "qel.core.receipt.sum.overflow"},
      {"quantity above the bound",
       [](qelcore::OrderRequest& r) {
         // One more than the largest quantity, which AcceptedShapes shows to pass.
         r.mutable_doc()->mutable_items(1)->set_quantity(16'777'215);
       },
       "qel.core.receipt.items.quantity.overflow"},
      {"quantity 0",
       [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_items(1)->set_quantity(0); },
       "qel.core.receipt.items.quantity.zero"},
      {"line discount at the bound",
       [](qelcore::OrderRequest& r) {
         // The discount is also far above the line's sum of 500, yet the answer is the sum error:
         // the bound is checked before the discount is compared with the line.
         r.mutable_doc()->mutable_items(1)->mutable_discount()->set_modifier(0x31FFFFFFFFFF);
       },
       "qel.core.receipt.sum.overflow"},
      {"line discount above its sum",
       [](qelcore::OrderRequest& r) {
         // The tea costs 500, so a discount of 501 would leave -1.
         r.mutable_doc()->mutable_items(1)->mutable_discount()->set_modifier(501);
       },
       "qel.core.receipt.items.arithmetic.overflow"},
      {"marked line of two units", [](qelcore::OrderRequest& r) { marked_item(r, 2'000); },
       "qel.core.receipt.item.quantity.marking"},
      {"letters in a code",
       [](qelcore::OrderRequest& r) {
         r.mutable_doc()->mutable_items(1)->mutable_code()->set_code1("12a");
       },
       "qel.core.receipt.item.code.chars"},
      {"unknown VAT rate",
       [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_items(1)->set_tax_rate(18); },
       "qel.core.receipt.items.taxrate.unknown"},
      // Each line is within the bound, the items total too; the line
      // discounts, or the line markups, add up to the bound.
      {"line discounts adding up to the bound",
       [](qelcore::OrderRequest& r) {
         // With B for the bound, the first line is B - 1 less B - 2, which leaves 1, and the
         // second is 10 less 2. The lines total only 9, but their discounts add up to (B - 2) + 2
         // = B.
         auto* items = r.mutable_doc()->mutable_items();
         items->Mutable(0)->set_price(0x31FFFFFFFFFF - 1);
         items->Mutable(0)->mutable_discount()->set_modifier(0x31FFFFFFFFFF - 2);
         items->Mutable(1)->set_price(10);
         items->Mutable(1)->set_quantity(1'000);
         items->Mutable(1)->mutable_discount()->set_modifier(2);
       },
       "qel.core.receipt.sum.overflow"},
      {"line markups adding up to the bound",
       [](qelcore::OrderRequest& r) {
         // The soup comes to 1,000 + (B - 2) - (B - 1,000) = 1,998 and the tea to 10 + 2 - 12 = 0.
         // The discounts add up to B - 988, below the bound, so the markups, (B - 2) + 2 = B, are
         // the only total that reaches it.
         auto* items = r.mutable_doc()->mutable_items();
         items->Mutable(0)->mutable_markup()->set_modifier(0x31FFFFFFFFFF - 2);
         items->Mutable(0)->mutable_discount()->set_modifier(0x31FFFFFFFFFF - 1'000);
         items->Mutable(1)->set_price(10);
         items->Mutable(1)->set_quantity(1'000);
         items->Mutable(1)->mutable_markup()->set_modifier(2);
         items->Mutable(1)->mutable_discount()->set_modifier(12);
       },
       "qel.core.receipt.sum.overflow"},
      {"order discount above its sum",
       [](qelcore::OrderRequest& r) { r.mutable_doc()->mutable_discount()->set_modifier(1'501); },
       "qel.core.receipt.items.arithmetic.overflow"},
      {"opened count full for a new order",
       [](qelcore::OrderRequest& r) { r.mutable_attrs()->mutable_opened()->set_count(16'777'215); },
       "qel.core.attrs.count"},
      {"opened count beyond the bound for an increase",
       [](qelcore::OrderRequest& r) {
         // Growth from 1,000 adds nothing to the count, so this shows that a count already beyond
         // the bound is refused even when it would not change.
         r.mutable_attrs()->mutable_opened()->set_count(16'777'216);
         r.set_prev_order_sum(1'000);
       },
       "qel.core.attrs.count"},
      {"opened sum one past the bound",
       [](qelcore::OrderRequest& r) {
         // Adding 1,500 to the bound less 1,499 ends one above it.
         r.mutable_attrs()->mutable_opened()->set_sum(0x31FFFFFFFFFF - 1'499);
       },
       "qel.core.attrs.sum"},
      {"previous total beyond any amount",
       [](qelcore::OrderRequest& r) { r.set_prev_order_sum(UINT64_MAX); }, "qel.core.attrs.sum"},
  };
  for (const Case& k : cases) {
    auto req = make_request();
    // The change is applied to a request built for this case alone, so nothing carries over from
    // one row to the next.
    k.change(req);
    EXPECT_EQ(key_of(call_order(req)), k.key) << k.name;
  }
  // The counterpart of the sum case above: the bound less 1,500 plus 1,500 is the bound itself. A
  // counter may reach that value, while a single line's discount may not.
  auto at_bound = make_request();
  at_bound.mutable_attrs()->mutable_opened()->set_sum(0x31FFFFFFFFFF - 1'500);
  EXPECT_EQ(parse_ok(call_order(at_bound)).attrs().opened().sum(), 0x31FFFFFFFFFF);
}

}  // namespace
