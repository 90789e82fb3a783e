// The refund as a host drives it: requests built and responses parsed with
// the classes generated from the published schema, every document read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/receipt_host.hpp"

namespace qel::host {
namespace {

using converter::DocAmount;
using converter::RefundDoc;

// The first refused amount, equal to 100 * 2^39 - 1: the table below accepts a price of L - 1 and
// expects the sum overflow key for L itself.
constexpr int64_t L = 0x31FFFFFFFFFF;

// One bread of 12.00 BYN taken back and paid back in cash; the shift counted
// two refunds of 30.00 so far.
qelcore::RefundRequest one_item_refund() {
  // Quantities count thousandths, so 1,000 is one unit and the line comes to 1,200 * 1,000 / 1,000
  // = 1,200, which the single payment of type 0 (cash) covers exactly. A case that changes the
  // line total and should still succeed has to change the payment with it.
  qelcore::RefundRequest req;
  fill_context(*req.mutable_context());
  qelcore::Refund* refund = req.mutable_doc();
  fill_header(*refund->mutable_header());
  qelcore::Item* it = refund->add_items();
  it->set_name("Хлеб");
  it->set_price(1'200);
  it->set_quantity(1'000);
  add_payment(refund->mutable_payments(), 0, 1'200);
  req.mutable_attrs()->set_count(2);
  req.mutable_attrs()->set_sum(3'000);
  return req;
}

// Runs a refund that must succeed and checks the reply as a whole: field 5 is absent, field
// numbers never go down (repeats are allowed), and the document reads back as a refund that writes
// to the same bytes. These are EXPECTs, so a failure is recorded and the caller still gets a
// response to look at. `doc` may be null.
qelcore::RefundResponse refund_ok(const qelcore::RefundRequest& req, RefundDoc* doc = nullptr) {
  const Call c = call(qelcore_create_refund, req);
  EXPECT_EQ(c.status, QELCORE_OK) << error_key(c);
  qelcore::RefundResponse resp;
  EXPECT_TRUE(resp.ParseFromString(c.reply));
  const std::vector<uint32_t> fields = field_numbers(c.reply);
  for (uint32_t f : fields) EXPECT_NE(f, 5u);
  EXPECT_TRUE(std::is_sorted(fields.begin(), fields.end()));
  const RefundDoc read = read_document<RefundDoc>(resp.bin());
  if (doc) *doc = read;
  return resp;
}

TEST(HostRefund, OneItemEndToEnd) {
  auto req = one_item_refund();
  auto* item = req.mutable_doc()->mutable_items(0);
  item->mutable_section()->set_code(5);
  item->mutable_discount()->set_group("card");
  item->mutable_discount()->set_modifier(200);
  // This markup has no group. It still counts in the total, but the shift's markup counters get no
  // entry for it, while the discount appears under "card".
  item->mutable_markup()->set_modifier(50);
  item->set_tax_rate(7);  // neither checked nor used
  // 550 + 300 + 200 meets the 1,050 due exactly; types 0, 1 and 2 are counted as cash, card and
  // other.
  req.mutable_doc()->mutable_payments(0)->set_sum(550);
  add_payment(req.mutable_doc()->mutable_payments(), 1, 300)->set_group("visa");
  add_payment(req.mutable_doc()->mutable_payments(), 2, 200);
  add_payment(req.mutable_doc()->mutable_payments(), 9, 0);  // disappears unchecked
  (*req.mutable_doc()->mutable_calculations()->mutable_payments())["USD"].set_cash(1);  // replaced

  const Call c = call(qelcore_create_refund, req);
  ASSERT_EQ(c.status, QELCORE_OK) << error_key(c);
  // Field 1 comes twice because it is the map of shift totals, with one entry for BYN and one for
  // USD.
  EXPECT_EQ(field_numbers(c.reply), (std::vector<uint32_t>{1, 1, 2, 3, 4, 6}));
  qelcore::RefundResponse resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));

  // Total 1200 - 200 + 50 = 1050: 550 in cash, 300 by card, 200 otherwise.
  EXPECT_EQ(resp.total(), 1'050);
  // Just the cash part leaves the register, 10,000 - 550 = 9,450, while income grows by the whole
  // total, 4,000 + 1,050 = 5,050.
  EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), 9'450);
  EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 5'050);
  EXPECT_EQ(resp.shift_attrs().at("USD").cash_in(), 50);

  const auto& a = resp.attrs();
  // The counters continue from those in the request: 2 + 1 refunds, and 3,000 + 1,050 = 4,050.
  EXPECT_EQ(a.count(), 3u);
  EXPECT_EQ(a.sum(), 4'050);
  // Sections are keyed by their code written as text, and the sum is the line total after discount
  // and markup.
  EXPECT_EQ(a.sections().at("5").sum(), 1'050);
  EXPECT_EQ(a.sections().at("5").quantity(), 1'000);
  EXPECT_TRUE(a.taxes().empty());
  EXPECT_FALSE(a.has__3party());
  EXPECT_FALSE(a.has_modifiers());
  EXPECT_EQ(a.items_modifiers().discounts().at("card").sum(), 200);
  EXPECT_TRUE(a.items_modifiers().markups().empty());
  EXPECT_EQ(a.payments().at("BYN").cash().sum(), 550);
  EXPECT_EQ(a.payments().at("BYN").card().groups().at("visa").sum(), 300);
  EXPECT_EQ(a.payments().at("BYN").other().values().sum(), 200);

  const auto& doc = resp.doc();
  // The header comes back byte for byte, its number 99 included, although the binary document
  // below carries 12 from the context.
  EXPECT_EQ(doc.header().SerializeAsString(), req.doc().header().SerializeAsString());
  // Four payments were sent; the one with a zero sum is not echoed.
  ASSERT_EQ(doc.payments_size(), 3);
  const auto& calc = doc.items(0).calculations();
  EXPECT_EQ(calc.sum(), 1'200);  // the price
  EXPECT_EQ(calc.discount(), 200);
  EXPECT_EQ(calc.markup(), 50);
  EXPECT_FALSE(calc.has_tax1());
  EXPECT_FALSE(calc.has_marking());
  EXPECT_EQ(doc.calculations().sum(), 1'050);
  // The USD entry sent in the request is gone: the map is computed anew for the header's currency.
  ASSERT_EQ(doc.calculations().payments().size(), 1u);
  const auto& pay = doc.calculations().payments().at("BYN");
  EXPECT_EQ(pay.cash(), 550);
  EXPECT_EQ(pay.card(), 300);
  EXPECT_EQ(pay.other(), 200);

  ASSERT_EQ(resp.bin().size(), 130u);
  const RefundDoc bin = read_document<RefundDoc>(resp.bin());
  // A refund document starts with the byte 13, whereas the report test expects 0x0F in the same
  // place.
  EXPECT_EQ(static_cast<uint8_t>(resp.bin()[0]), 13);
  EXPECT_EQ(bin.header.device_id, 77u);
  EXPECT_EQ(bin.header.doc_number, 12u);
  EXPECT_EQ(bin.header.cashier, "Петрова");
  ASSERT_EQ(bin.items.size(), 1u);
  EXPECT_EQ(bin.items[0].section, 5u);
  EXPECT_EQ(bin.items[0].name, "Хлеб");
  // Discount and markup are already applied here, unlike the item's calculations in the response,
  // which keep 1,200.
  EXPECT_EQ(bin.items[0].sum, DocAmount{1'050});  // the line total
  EXPECT_EQ(bin.totals.amount1, DocAmount{1'050});
  // In a refund amount2 is the cash and amount3 the rest, 300 by card + 200 otherwise; amount4
  // repeats the 200 that amount3 already contains. The sales in the rollback test give cashless
  // before cash, so the two layouts must not be mixed up.
  EXPECT_EQ(bin.totals.amount2, DocAmount{550});
  EXPECT_EQ(bin.totals.amount3, DocAmount{500});
  EXPECT_EQ(bin.totals.amount4, DocAmount{200});
}

TEST(HostRefund, EdgeCases) {
  using Req = qelcore::RefundRequest;
  using Resp = qelcore::RefundResponse;
  // Each case edits a fresh copy of the valid refund. With a key the call must fail with exactly
  // that key; with nullptr it must succeed, and `check`, if given, looks at the response.
  struct Case {
    const char* name;
    std::function<void(Req&)> change;
    const char* key;  // nullptr: the refund succeeds
    std::function<void(const Resp&)> check = nullptr;
  };
  const auto item = [](Req& r) { return r.mutable_doc()->mutable_items(0); };
  const auto pay = [](Req& r, int64_t sum) { r.mutable_doc()->mutable_payments(0)->set_sum(sum); };
  // Moves the payment off cash, so that the 10,000 in the register does not limit the sum. The
  // cases paying 16,777 and L - 1 depend on this.
  const auto by_card = [](Req& r, int64_t sum) {
    r.mutable_doc()->mutable_payments(0)->set_type_id(1);
    r.mutable_doc()->mutable_payments(0)->set_sum(sum);
  };
  // The lambdas capture the helpers above by reference, so the table must not outlive them. The
  // largest price also clears the shift counters, so that no earlier 3,000 is added to a sum
  // already one below the limit.
  const std::vector<Case> cases = {
      {"hundreds digit rounds the line up",
       [&](Req& r) { item(r)->set_price(1'999); item(r)->set_quantity(1'500); pay(r, 2'999); }, nullptr,
       [](const Resp& r) {
         // The response keeps the price of one unit, not the line total.
         EXPECT_EQ(r.doc().items(0).calculations().sum(), 1'999);
         // 1,999 * 1,500 = 2,998,500 thousandths; the hundreds digit 5 rounds this up to 2,999.
         EXPECT_EQ(read_document<RefundDoc>(r.bin()).items[0].sum, DocAmount{2'999});
       }},
      {"largest quantity", [&](Req& r) { item(r)->set_price(1); item(r)->set_quantity(16'777'214); by_card(r, 16'777); },
       nullptr},
      {"quantity above", [&](Req& r) { item(r)->set_quantity(16'777'215); }, "qel.core.receipt.items.quantity.overflow"},
      {"quantity zero", [&](Req& r) { item(r)->set_quantity(0); }, "qel.core.receipt.items.quantity.zero"},
      {"largest price by card",
       [&](Req& r) { item(r)->set_price(L - 1); by_card(r, L - 1); r.mutable_attrs()->Clear(); }, nullptr,
       [](const Resp& r) { EXPECT_EQ(r.total(), L - 1); }},
      {"price at the limit", [&](Req& r) { item(r)->set_price(L); }, "qel.core.receipt.sum.overflow"},
      {"negative price", [&](Req& r) { item(r)->set_price(-1); }, "qel.core.receipt.sum.overflow"},
      {"negative discount", [&](Req& r) { item(r)->mutable_discount()->set_modifier(-1); },
       "qel.core.receipt.sum.overflow"},
      {"discount above line and markup",
       [&](Req& r) { item(r)->mutable_discount()->set_modifier(1'251); item(r)->mutable_markup()->set_modifier(50); },
       "qel.core.receipt.items.arithmetic.overflow"},
      {"section 0 dropped", [&](Req& r) { item(r)->mutable_section()->set_code(0); }, nullptr,
       [](const Resp& r) {
         // A section code of 0 is no error: the section disappears from the echo and the counters,
         // and the document holds 0.
         EXPECT_FALSE(r.doc().items(0).has_section());
         EXPECT_TRUE(r.attrs().sections().empty());
         EXPECT_EQ(read_document<RefundDoc>(r.bin()).items[0].section, 0u);
       }},
      {"section 256 dropped", [&](Req& r) { item(r)->mutable_section()->set_code(256); }, nullptr,
       [](const Resp& r) { EXPECT_FALSE(r.doc().items(0).has_section()); }},
      {"marked, two units",
       [&](Req& r) {
         // A marked code stands for a single unit, so a quantity of 2,000 is refused, while the
         // next case passes with 1,000.
         auto* scans = item(r)->mutable_code()->mutable_scan_list();
         scans->add_scans()->set_scan3(std::string(30, 'M'));
         scans->add_scans()->set_scan4("48100000000017");
         item(r)->set_quantity(2'000);
       },
       "qel.core.receipt.item.quantity.marking"},
      {"marked, one unit",
       [&](Req& r) {
         auto* scans = item(r)->mutable_code()->mutable_scan_list();
         scans->add_scans()->set_scan3(std::string(30, 'M'));
         scans->add_scans()->set_scan4("48100000000017");
       },
       nullptr, [](const Resp& r) {
         EXPECT_EQ(r.attrs().marking().si().quantity(), 1'000);
         EXPECT_EQ(r.attrs().marking().si().sum(), 1'200);
         EXPECT_FALSE(r.attrs().marking().has_ukz());
         EXPECT_TRUE(r.doc().items(0).calculations().has_marking());
       }},
      {"any tax rate", [&](Req& r) { item(r)->set_tax_rate(7); }, nullptr,
       [](const Resp& r) { EXPECT_TRUE(r.attrs().taxes().empty()); }},
      {"wholly by card", [&](Req& r) { by_card(r, 1'200); }, nullptr, [](const Resp& r) {
         // With nothing paid in cash the register keeps its 10,000, yet income still rises by
         // 1,200.
         EXPECT_EQ(r.shift_attrs().at("BYN").cash_in(), 10'000);
         EXPECT_EQ(r.shift_attrs().at("BYN").income(), 5'200);
         const RefundDoc d = read_document<RefundDoc>(r.bin());
         EXPECT_EQ(d.totals.amount2, DocAmount{0});
         EXPECT_EQ(d.totals.amount3, DocAmount{1'200});
       }},
      {"more cash than the register holds",
       [&](Req& r) { item(r)->set_price(10'001); pay(r, 10'001); }, "qel.core.attrs.cash-in.neg"},
      // Change is refused, but the register's cash is checked first.
      {"change the register could give", [&](Req& r) { pay(r, 1'300); }, "qel.core.receipt.refund.change"},
      {"change the register could not give", [&](Req& r) { pay(r, 11'201); }, "qel.core.receipt.cash.in"},
      {"not paid back", [&](Req& r) { pay(r, 1'199); }, "qel.core.receipt.payments.not-payed"},
      {"items priced 0 without payments",
       [&](Req& r) { item(r)->set_price(0); r.mutable_doc()->clear_payments(); }, nullptr,
       [](const Resp& r) {
         // A zero total is not written to the wire, so the encoded response ends with field 4
         // rather than 6. The calculated payments still hold one currency entry although no
         // payment was sent.
         EXPECT_EQ(r.total(), 0);
         EXPECT_EQ(field_numbers(r.SerializeAsString()).back(), 4u);
         EXPECT_EQ(r.doc().calculations().payments().size(), 1u);
       }},
      {"document number from the context", [](Req& r) { r.mutable_doc()->mutable_header()->set_number(1); },
       nullptr, [](const Resp& r) { EXPECT_EQ(read_document<RefundDoc>(r.bin()).header.doc_number, 12u); }},
      {"no items", [](Req& r) { r.mutable_doc()->clear_items(); }, "qel.core.receipt.items.empty"},
      {"payment in its own currency",
       [](Req& r) { r.mutable_doc()->mutable_payments(0)->set_currency("BYN"); },
       "qel.core.receipt.payment.currency.not-supported"},
      {"currency not accepted", [](Req& r) { r.mutable_doc()->mutable_header()->set_currency("EUR"); },
       "qel.core.receipt.currency"},
      {"counter full", [](Req& r) { r.mutable_attrs()->set_count(65'535); }, "qel.core.attrs.count"},
  };
  // Starting from a new request keeps one case's edits out of the next, and the trace puts the
  // case name on failures raised inside the helpers too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto req = one_item_refund();
    c.change(req);
    if (c.key) {
      // error_key gives "" for a call that succeeded, so an unexpected success fails this
      // comparison as well.
      EXPECT_EQ(error_key(call(qelcore_create_refund, req)), c.key);
    } else {
      // Successful cases also go through the field order and document round trip checks of
      // refund_ok.
      const auto resp = refund_ok(req);
      if (c.check) c.check(resp);
    }
  }
}

// A request without its context still decodes, so the host gets an error reply and not the
// undecodable status, and a diagnostic goes to standard error. The report, by contrast, gives the
// same key for this and prints nothing.
TEST(HostRefund, MissingParts) {
  auto req = one_item_refund();
  req.clear_context();
  const Call c = call(qelcore_create_refund, req);
  EXPECT_EQ(error_key(c), "qel.core.input.malformed");
  EXPECT_EQ(c.stderr_text, "Missing $req.ctx\n");
}

}  // namespace
}  // namespace qel::host
