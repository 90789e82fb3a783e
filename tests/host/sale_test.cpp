// The sale as a host drives it: requests built and responses parsed with the
// classes generated from the published schema, every document read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/receipt_host.hpp"

namespace qel::host {
namespace {

using converter::DocAmount;
using converter::SaleDoc;

// As a decimal this is 54'975'581'388'799 minor units. The two sides of the limit differ by use: a
// price of L - 1 is accepted and L refused, while a receipt discount or markup of exactly L is
// accepted and L + 1 refused.
constexpr int64_t L = 0x31FFFFFFFFFF;

// Price is in minor units and quantity in thousandths, so 250 and 2'000 make a line of 500. Tax
// rate, section, code and modifiers stay unset, and an unset rate is not the same as rate 0. The
// returned pointer belongs to the sale.
qelcore::Item* add_item(qelcore::Sale* sale, const std::string& name, int64_t price, uint32_t quantity) {
  qelcore::Item* it = sale->add_items();
  it->set_name(name);
  it->set_price(price);
  it->set_quantity(quantity);
  return it;
}

// A marked line must have a quantity of exactly one unit; the edge cases expect two units to be
// refused.
void mark(qelcore::Item* it, int scan) {  // scan 1: a long marking code (si); 2: a short one (ukz)
  auto* scans = it->mutable_code()->mutable_scan_list();
  // Any value other than 1 takes the short form, so a new kind of scan needs its own branch here.
  if (scan == 1) scans->add_scans()->set_scan1(std::string(40, 'L'));
  else scans->add_scans()->set_scan2(std::string(20, 'S'));
  // Both kinds also carry this second scan, so the expected si or ukz counter follows from the
  // first scan alone.
  scans->add_scans()->set_scan4("48100000000017");
}

// One bread at 12.00 BYN with 20 % VAT, paid with 20.00 in cash; the shift
// counted three sales of 50.00 so far, 1.00 of them VAT at 20 %.
qelcore::SaleRequest one_item_sale() {
  // The tests change single fields of this request, and many expected numbers build on its 1'200
  // total, 800 change and starting counters. Changing a value here shifts expectations throughout
  // the file.
  qelcore::SaleRequest req;
  fill_context(*req.mutable_context());
  qelcore::Sale* sale = req.mutable_doc();
  fill_header(*sale->mutable_header());
  add_item(sale, "Хлеб", 1'200, 1'000)->set_tax_rate(20);
  // Type 0 is cash, the type from which change is given; 1 is card and 2 is other.
  add_payment(sale->mutable_payments(), 0, 2'000);
  auto* attrs = req.mutable_attrs();
  attrs->set_count(3);
  attrs->set_sum(5'000);
  (*attrs->mutable_taxes())["20"].set_sum(100);
  (*attrs->mutable_taxes())["20"].set_count(2);
  return req;
}

// A successful sale's response; its document must read back and write back.
qelcore::SaleResponse sale_ok(const qelcore::SaleRequest& req, SaleDoc* doc = nullptr) {
  // The checks in this helper are EXPECT rather than ASSERT because gtest's fatal assertions need
  // a function returning void. After a failed call the test therefore goes on with whatever was
  // parsed.
  const Call c = call(qelcore_create_sale, req);
  EXPECT_EQ(c.status, QELCORE_OK) << error_key(c);
  qelcore::SaleResponse resp;
  EXPECT_TRUE(resp.ParseFromString(c.reply));
  const std::vector<uint32_t> fields = field_numbers(c.reply);
  // Field 5 must stay off the wire. Numbers are read from the raw reply, since the parsed message
  // would not show the order in which fields were written.
  for (uint32_t f : fields) EXPECT_NE(f, 5u);
  // Equal neighbours pass this check, which matters because a map writes one field per entry.
  EXPECT_TRUE(std::is_sorted(fields.begin(), fields.end()));
  const SaleDoc read = read_document<SaleDoc>(resp.bin());
  if (doc) *doc = read;
  return resp;
}

TEST(HostSale, OneItemEndToEnd) {
  const auto req = one_item_sale();
  const Call c = call(qelcore_create_sale, req);
  ASSERT_EQ(c.status, QELCORE_OK) << error_key(c);
  // Field 1 appears twice because the shift attributes are a map with two currencies, BYN and USD,
  // and each entry is a field of its own.
  EXPECT_EQ(field_numbers(c.reply), (std::vector<uint32_t>{1, 1, 2, 3, 4, 6}));
  qelcore::SaleResponse resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));

  // The register held 10'000 before the sale. It takes in 2'000 and gives back 800, so cash grows
  // by the 1'200 due and not by the amount handed over.
  EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), 11'200);
  EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 5'200);
  // A currency the sale does not use is passed through unchanged.
  EXPECT_EQ(resp.shift_attrs().at("USD").cash_in(), 50);

  const auto& attrs = resp.attrs();
  // The three earlier sales plus this one. A counter that already stands at 65'535 makes the sale
  // fail instead of wrapping.
  EXPECT_EQ(attrs.count(), 4u);
  EXPECT_EQ(attrs.sum(), 6'200);
  // VAT is contained in the price: 1'200 * 20 / 120 = 200, added to the 100 counted earlier.
  EXPECT_EQ(attrs.taxes().at("20").sum(), 300);
  EXPECT_EQ(attrs.taxes().at("20").count(), 3);
  EXPECT_EQ(attrs.payments().at("BYN").cash().sum(), 1'200);
  EXPECT_EQ(attrs.payments().at("BYN").cash().count(), 1);
  // The item modifiers message is present even though no item has a discount or markup, while the
  // other optional groups are absent when unused. A host that tests for presence sees this
  // difference.
  EXPECT_TRUE(attrs.has_items_modifiers());
  EXPECT_FALSE(attrs.has_modifiers());
  EXPECT_FALSE(attrs.has__3party());
  EXPECT_FALSE(attrs.has_marking());

  const auto& doc = resp.doc();
  // Comparing serialized bytes covers every header field at once, including ones added to the
  // schema later.
  EXPECT_EQ(doc.header().SerializeAsString(), req.doc().header().SerializeAsString());
  const auto& calc = doc.items(0).calculations();
  EXPECT_EQ(calc.sum(), 1'200);
  EXPECT_EQ(calc.tax1(), 200);
  EXPECT_FALSE(calc.has_marking());
  EXPECT_EQ(doc.calculations().cheque().sum(), 1'200);
  EXPECT_EQ(doc.calculations().items().sum(), 1'200);
  const auto& pay = doc.calculations().payments().at("BYN");
  EXPECT_EQ(pay.cash(), 1'200);
  EXPECT_EQ(pay.cash_change(), 800);
  EXPECT_EQ(doc.calculations().taxes().at("20"), 200);
  EXPECT_EQ(resp.total(), 1'200);

  // The exact size pins the binary layout: a field added or widened would fail here even if the
  // reader were changed to match the writer.
  ASSERT_EQ(resp.bin().size(), 196u);
  const SaleDoc bin = read_document<SaleDoc>(resp.bin());
  EXPECT_EQ(bin.header.device_id, 77u);
  EXPECT_EQ(bin.header.cashier, "Петрова");
  EXPECT_EQ(bin.header.doc_number, 12u);
  EXPECT_EQ(bin.header.currency, "BYN");
  // 2023-11-14 23:13:20 UTC is 2023-11-15 02:13:20 local time.
  EXPECT_EQ(bin.header.at.day, 15);
  EXPECT_EQ(bin.header.at.hour, 2);
  ASSERT_EQ(bin.items.size(), 1u);
  // The item has no section, and the document stores that as 0.
  EXPECT_EQ(bin.items[0].section, 0u);
  EXPECT_EQ(bin.items[0].name, "Хлеб");
  EXPECT_EQ(bin.items[0].quantity, 1'000u);
  EXPECT_EQ(bin.items[0].sum, DocAmount{1'200});
  EXPECT_FALSE(bin.tp_tax_number);
  EXPECT_EQ(bin.items_total, DocAmount{1'200});
  // The four totals are the receipt total, everything not paid in cash, cash after change, and the
  // part paid by other means. With cash only, the second and fourth are zero.
  EXPECT_EQ(bin.totals.amount1, DocAmount{1'200});
  EXPECT_EQ(bin.totals.amount2, DocAmount{0});
  EXPECT_EQ(bin.totals.amount3, DocAmount{1'200});
  EXPECT_EQ(bin.totals.amount4, DocAmount{0});
}

// Sections kept and dropped, every rate and none, a line of each marking,
// item and receipt modifiers with and without groups, a third party, and
// card, other and cash payments with change beside a zero payment.
TEST(HostSale, EveryPartAtOnce) {
  qelcore::SaleRequest req;
  fill_context(*req.mutable_context());
  qelcore::Sale* sale = req.mutable_doc();
  fill_header(*sale->mutable_header());
  auto* milk = add_item(sale, "Молоко", 250, 2'000);  // 500 - 50 = 450
  // Codes 1 to 255 are kept. The lines below use 0 and 256, which are dropped without an error,
  // and 255, the highest that stays.
  milk->mutable_section()->set_code(3);
  milk->mutable_section()->set_name("Молочный");
  milk->set_tax_rate(10);
  milk->mutable_discount()->set_group("card");
  milk->mutable_discount()->set_modifier(50);
  auto* cheese = add_item(sale, "Сыр", 1'200, 1'000);  // 1200 + 100 = 1300
  cheese->mutable_section()->set_code(0);
  cheese->set_tax_rate(20);
  // This markup has no group, so it counts in the receipt's item markups but gets no entry among
  // the grouped counters.
  cheese->mutable_markup()->set_modifier(100);
  auto* wine = add_item(sale, "Вино", 2'500, 1'000);  // 2500 + 500 = 3000, si
  wine->mutable_section()->set_code(256);
  wine->set_tax_rate(25);
  wine->mutable_markup()->set_group("evening");
  wine->mutable_markup()->set_modifier(500);
  mark(wine, 1);
  auto* bread = add_item(sale, "Хлеб", 80, 1'500);  // 120
  bread->mutable_section()->set_code(3);
  // Rate 0 is still a rate: it gets an entry in the shift's tax counters with a sum of 0. The next
  // item has no rate at all and gets none.
  bread->set_tax_rate(0);
  auto* smokes = add_item(sale, "Спички", 500, 1'000);  // 500, ukz, no rate
  smokes->mutable_section()->set_code(255);
  mark(smokes, 2);
  sale->set_tp_tax_number(123'456'789);
  sale->mutable_restaurant_information()->set_order_id("A1");
  sale->mutable_discount()->set_group("vip");
  sale->mutable_discount()->set_modifier(370);
  sale->mutable_markup()->set_modifier(100);
  // Payments add up to 6'000 against a total of 5'100. The 900 over comes back out of the cash
  // entry, leaving 2'100 of its 3'000.
  add_payment(sale->mutable_payments(), 1, 2'000)->set_group("visa");
  add_payment(sale->mutable_payments(), 7, 0);  // disappears unchecked
  add_payment(sale->mutable_payments(), 2, 1'000);
  add_payment(sale->mutable_payments(), 0, 3'000);
  sale->mutable_calculations()->mutable_cheque()->set_sum(1);  // replaced
  // Calling the mutable accessor makes the empty message present. Without it the request would be
  // refused as malformed.
  req.mutable_attrs();

  SaleDoc bin;
  const auto resp = sale_ok(req, &bin);
  // Items 5370, receipt 5370 + 100 - 370 = 5100; cash due 2100, change 900.
  EXPECT_EQ(resp.total(), 5'100);
  // The register gains only the 2'100 of cash kept, whereas income below grows by the whole 5'100,
  // from 4'000 to 9'100.
  EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), 12'100);
  EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 9'100);

  const auto& a = resp.attrs();
  EXPECT_EQ(a.count(), 1u);
  EXPECT_EQ(a.sum(), 5'100);
  ASSERT_EQ(a.sections().size(), 2u);
  // Milk at 450 and bread at 120 share section 3, so their sums, counts and quantities are merged.
  EXPECT_EQ(a.sections().at("3").sum(), 570);
  EXPECT_EQ(a.sections().at("3").count(), 2);
  EXPECT_EQ(a.sections().at("3").quantity(), 3'500);
  EXPECT_EQ(a.sections().at("255").sum(), 500);
  EXPECT_EQ(a._3party().values().sum(), 5'100);
  EXPECT_EQ(a._3party().groups().at("123456789").count(), 1);
  EXPECT_EQ(a.marking().si().sum(), 3'000);
  EXPECT_EQ(a.marking().si().quantity(), 1'000);
  EXPECT_EQ(a.marking().ukz().sum(), 500);
  // The rates 10, 20, 25 and 0 each get an entry; the line without a rate adds none.
  ASSERT_EQ(a.taxes().size(), 4u);
  EXPECT_EQ(a.taxes().at("10").sum(), 41);  // round(450 / 11)
  // 1'300 / 6 is 216.67, rounded to 217. VAT is worked out from the item lines, so the receipt's
  // own discount and markup do not change it.
  EXPECT_EQ(a.taxes().at("20").sum(), 217);
  EXPECT_EQ(a.taxes().at("25").sum(), 600);
  EXPECT_EQ(a.taxes().at("0").sum(), 0);
  EXPECT_EQ(a.taxes().at("0").count(), 1);
  // The receipt's discount and markup do not make this part present, even though the discount
  // names a group.
  EXPECT_FALSE(a.has_modifiers());
  EXPECT_EQ(a.items_modifiers().discounts().size(), 1u);
  EXPECT_EQ(a.items_modifiers().discounts().at("card").sum(), 50);
  EXPECT_EQ(a.items_modifiers().markups().size(), 1u);
  EXPECT_EQ(a.items_modifiers().markups().at("evening").sum(), 500);
  const auto& p = a.payments().at("BYN");
  EXPECT_EQ(p.cash().sum(), 2'100);
  EXPECT_EQ(p.card().values().sum(), 2'000);
  EXPECT_EQ(p.card().groups().at("visa").sum(), 2'000);
  EXPECT_EQ(p.other().values().sum(), 1'000);

  const auto& doc = resp.doc();
  // The zero payment is removed from the returned receipt, so the later entries move up and index
  // 1 is now the payment of type 2.
  ASSERT_EQ(doc.payments_size(), 3);
  EXPECT_EQ(doc.payments(1).type_id(), 2u);
  EXPECT_EQ(doc.restaurant_information().order_id(), "A1");
  EXPECT_TRUE(doc.items(0).has_section());
  EXPECT_FALSE(doc.items(1).has_section());
  EXPECT_FALSE(doc.items(2).has_section());
  // The item's tax is for one unit after the discount: 450 / 2 = 225, and 225 / 11 = 20.45 rounds
  // to 20. The shift counter taxes the whole line and gets 41, so the unit tax times the quantity
  // need not match it.
  EXPECT_EQ(doc.items(0).calculations().tax1(), 20);  // unit 225: 20.45
  EXPECT_EQ(doc.items(1).calculations().tax1(), 217);
  EXPECT_EQ(doc.items(2).calculations().tax1(), 600);
  EXPECT_TRUE(doc.items(2).calculations().has_marking());
  // Neither rate 0 nor a missing rate gives the item a tax value, so here the two cases look the
  // same.
  EXPECT_FALSE(doc.items(3).calculations().has_tax1());
  EXPECT_FALSE(doc.items(4).calculations().has_tax1());
  EXPECT_TRUE(doc.items(4).calculations().has_marking());
  EXPECT_EQ(doc.items(0).calculations().discount(), 50);
  EXPECT_EQ(doc.items(2).calculations().markup(), 500);
  const auto& calc = doc.calculations();
  EXPECT_EQ(calc.cheque().discounts(), 370);
  EXPECT_EQ(calc.cheque().markups(), 100);
  EXPECT_EQ(calc.cheque().sum(), 5'100);
  EXPECT_EQ(calc.items().discounts(), 50);
  EXPECT_EQ(calc.items().markups(), 600);
  // 450 + 1'300 + 3'000 + 120 + 500, before the receipt's own discount and markup.
  EXPECT_EQ(calc.items().sum(), 5'370);
  EXPECT_EQ(calc.payments().at("BYN").cash(), 2'100);
  EXPECT_EQ(calc.payments().at("BYN").card(), 2'000);
  EXPECT_EQ(calc.payments().at("BYN").other(), 1'000);
  EXPECT_EQ(calc.payments().at("BYN").cash_change(), 900);
  // Rate 0 is left out of the receipt's taxes, although the shift counters above list it as a
  // fourth rate.
  EXPECT_EQ(calc.taxes().size(), 3u);

  ASSERT_EQ(bin.items.size(), 5u);
  // Sections dropped from the receipt, codes 0 and 256, read back from the document as 0.
  const std::vector<unsigned> sections = {3, 0, 0, 3, 255};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(bin.items[i].section, sections[i]) << i;
  // The document keeps the line sum before modifiers, 500, with the discount of 50 beside it; the
  // returned receipt works with the resulting 450.
  EXPECT_EQ(bin.items[0].sum, DocAmount{500});
  EXPECT_EQ(bin.items[0].discount, DocAmount{50});
  EXPECT_EQ(bin.items[2].markup, DocAmount{500});
  EXPECT_EQ(bin.tp_tax_number, 123'456'789u);
  EXPECT_EQ(bin.items_total, DocAmount{5'370});
  EXPECT_EQ(bin.discount, DocAmount{370});
  EXPECT_EQ(bin.markup, DocAmount{100});
  EXPECT_EQ(bin.totals.amount1, DocAmount{5'100});
  // Card 2'000 and other 1'000 together. The 1'000 appears again on its own as the fourth amount,
  // so the last three do not add up to the total.
  EXPECT_EQ(bin.totals.amount2, DocAmount{3'000});
  EXPECT_EQ(bin.totals.amount3, DocAmount{2'100});
  EXPECT_EQ(bin.totals.amount4, DocAmount{1'000});
}

TEST(HostSale, EdgeCases) {
  using Req = qelcore::SaleRequest;
  using Resp = qelcore::SaleResponse;
  // One row of the table: a change to the base request, then either the error key expected or a
  // check of the successful response.
  struct Case {
    const char* name;
    std::function<void(Req&)> change;
    const char* key;  // nullptr: the sale succeeds
    std::function<void(const Resp&)> check = nullptr;
  };
  // The one item of the base request, and its one cash payment.
  const auto item = [](Req& r) { return r.mutable_doc()->mutable_items(0); };
  const auto pay = [](Req& r, int64_t sum) { r.mutable_doc()->mutable_payments(0)->set_sum(sum); };
  const auto line_sum = [](const Resp& r) { return r.doc().items(0).calculations().sum(); };
  // Each row moves one limit or rule just inside or just outside its range. Line sums round half
  // up: 1 * 500 / 1'000 gives 1, and 499 gives 0. Where a row breaks two rules, its key fixes the
  // order of the checks: a bad third-party number is reported before an empty item list.
  const std::vector<Case> cases = {
      {"largest quantity", [&](Req& r) { item(r)->set_price(1); item(r)->set_quantity(16'777'214); pay(r, 16'777); },
       nullptr, [&](const Resp& r) { EXPECT_EQ(line_sum(r), 16'777); }},
      {"quantity above", [&](Req& r) { item(r)->set_quantity(16'777'215); }, "qel.core.receipt.items.quantity.overflow"},
      {"quantity zero", [&](Req& r) { item(r)->set_quantity(0); }, "qel.core.receipt.items.quantity.zero"},
      {"largest price",
       [&](Req& r) { item(r)->set_price(L - 1); pay(r, L - 1); r.mutable_attrs()->Clear(); }, nullptr,
       [&](const Resp& r) { EXPECT_EQ(r.total(), L - 1); }},
      {"price at the limit", [&](Req& r) { item(r)->set_price(L); }, "qel.core.receipt.sum.overflow"},
      {"negative price", [&](Req& r) { item(r)->set_price(-1); }, "qel.core.receipt.sum.overflow"},
      {"half a minor unit rounds up", [&](Req& r) { item(r)->set_price(1); item(r)->set_quantity(500); pay(r, 1); },
       nullptr, [&](const Resp& r) { EXPECT_EQ(line_sum(r), 1); }},
      {"less than half rounds down", [&](Req& r) { item(r)->set_price(1); item(r)->set_quantity(499); pay(r, 0); },
       nullptr, [&](const Resp& r) { EXPECT_EQ(line_sum(r), 0); }},
      {"discount above line and markup",
       [&](Req& r) { item(r)->mutable_discount()->set_modifier(1'301); item(r)->mutable_markup()->set_modifier(100); },
       "qel.core.receipt.items.arithmetic.overflow"},
      {"unit VAT and VAT of the total differ",
       [&](Req& r) { item(r)->set_price(333); item(r)->set_quantity(3'000); item(r)->set_tax_rate(10);
                     // The line is 3 * 333 + 1 = 1'000. VAT on the whole is 1'000 / 11 = 90.9, so
                     // 91, while one unit gives 30, and three times that is only 90.
                     item(r)->mutable_markup()->set_modifier(1); pay(r, 1'000); },
       nullptr, [&](const Resp& r) {
         EXPECT_EQ(r.doc().items(0).calculations().tax1(), 30);
         EXPECT_EQ(r.doc().calculations().taxes().at("10"), 91);
         EXPECT_EQ(r.attrs().taxes().at("10").sum(), 91);
       }},
      {"rate 0", [&](Req& r) { item(r)->set_tax_rate(0); }, nullptr, [&](const Resp& r) {
         EXPECT_FALSE(r.doc().items(0).calculations().has_tax1());
         EXPECT_EQ(r.attrs().taxes().at("0").count(), 1);
         EXPECT_EQ(r.attrs().taxes().at("0").sum(), 0);
         EXPECT_TRUE(r.doc().calculations().taxes().empty());
       }},
      {"rate 15", [&](Req& r) { item(r)->set_tax_rate(15); }, "qel.core.receipt.items.taxrate.unknown"},
      {"rate 26", [&](Req& r) { item(r)->set_tax_rate(26); }, "qel.core.receipt.items.taxrate.unknown"},
      {"no rate", [&](Req& r) { item(r)->clear_tax_rate(); }, nullptr, [&](const Resp& r) {
         EXPECT_EQ(r.attrs().taxes().size(), 1u);  // only the shift's earlier "20"
         EXPECT_EQ(r.attrs().taxes().at("20").count(), 2);
       }},
      {"marked, two units", [&](Req& r) { mark(item(r), 1); item(r)->set_quantity(2'000); },
       "qel.core.receipt.item.quantity.marking"},
      {"item code refused", [&](Req& r) { item(r)->mutable_code()->set_code1("12a"); },
       "qel.core.receipt.item.code.chars"},
      {"empty name", [&](Req& r) { item(r)->set_name(""); }, "qel.core.receipt.items.name.empty"},
      {"section 0 dropped", [&](Req& r) { item(r)->mutable_section()->set_code(0); }, nullptr,
       [&](const Resp& r) {
         EXPECT_FALSE(r.doc().items(0).has_section());
         EXPECT_TRUE(r.attrs().sections().empty());
         // A missing section and a dropped one look the same in the document.
         EXPECT_EQ(read_document<SaleDoc>(r.bin()).items[0].section, 0u);
       }},
      {"section 256 dropped", [&](Req& r) { item(r)->mutable_section()->set_code(256); }, nullptr,
       [&](const Resp& r) { EXPECT_FALSE(r.doc().items(0).has_section()); }},
      {"third party of eight digits", [](Req& r) { r.mutable_doc()->set_tp_tax_number(12'345'678); },
       "qel.core.receipt.third-party.tax-number"},
      {"third party of ten digits", [](Req& r) { r.mutable_doc()->set_tp_tax_number(1'234'567'890); },
       "qel.core.receipt.third-party.tax-number"},
      {"third party before the items",
       [](Req& r) { r.mutable_doc()->set_tp_tax_number(0); r.mutable_doc()->clear_items(); },
       "qel.core.receipt.third-party.tax-number"},
      {"third party of nine digits", [](Req& r) { r.mutable_doc()->set_tp_tax_number(123'456'789); }, nullptr,
       [](const Resp& r) { EXPECT_EQ(r.attrs()._3party().groups().at("123456789").sum(), 1'200); }},
      {"no items", [](Req& r) { r.mutable_doc()->clear_items(); }, "qel.core.receipt.items.empty"},
      {"a change entry", [](Req& r) { (*r.mutable_doc()->mutable_change())["BYN"] = 0; },
       "qel.core.receipt.payment.change.not-supported"},
      {"zero payment of an unknown type", [](Req& r) { add_payment(r.mutable_doc()->mutable_payments(), 9, 0); },
       nullptr, [](const Resp& r) { EXPECT_EQ(r.doc().payments_size(), 1); }},
      {"unknown payment type", [](Req& r) { add_payment(r.mutable_doc()->mutable_payments(), 9, 1); },
       "qel.core.receipt.payments.type.unknown"},
      {"not paid", [&](Req& r) { pay(r, 1'199); }, "qel.core.receipt.payments.not-payed"},
      {"total 0 without payments",
       [&](Req& r) { item(r)->set_price(0); r.mutable_doc()->clear_payments(); }, nullptr,
       [](const Resp& r) {
         EXPECT_EQ(r.total(), 0);
         // A total of 0 is a default value and is not written, so the last field is 4 instead of
         // the usual 6.
         EXPECT_EQ(field_numbers(r.SerializeAsString()).back(), 4u);
         const SaleDoc d = read_document<SaleDoc>(r.bin());
         EXPECT_EQ(d.totals, (converter::FourAmounts{}));
       }},
      {"receipt discount above items and markup",
       [](Req& r) { r.mutable_doc()->mutable_discount()->set_modifier(1'301);
                    // 1'200 + 100 - 1'301 is -1, the smallest step below zero.
                    r.mutable_doc()->mutable_markup()->set_modifier(100); },
       "qel.core.receipt.items.arithmetic.overflow"},
      {"negative receipt markup", [](Req& r) { r.mutable_doc()->mutable_markup()->set_modifier(-1); },
       "qel.core.receipt.items.arithmetic.overflow"},
      // The document holds a receipt discount and markup of up to L; a larger
      // one is refused even when the total is in range.
      {"receipt discount and markup at the limit",
       [&](Req& r) { item(r)->set_price(1'000); pay(r, 1'000);
                     // Paying by card puts the 1'000 into the second amount and leaves the cash
                     // amount at 0.
                     r.mutable_doc()->mutable_payments(0)->set_type_id(1);
                     r.mutable_doc()->mutable_discount()->set_modifier(L);
                     // The two modifiers cancel out, so the total stays 1'000 and only the size of
                     // each modifier is being tested.
                     r.mutable_doc()->mutable_markup()->set_modifier(L); },
       nullptr, [](const Resp& r) {
         EXPECT_EQ(r.total(), 1'000);
         EXPECT_EQ(r.doc().calculations().cheque().discounts(), L);
         EXPECT_EQ(r.doc().calculations().cheque().markups(), L);
         const SaleDoc d = read_document<SaleDoc>(r.bin());
         EXPECT_EQ(d.discount, DocAmount{L});
         EXPECT_EQ(d.markup, DocAmount{L});
         EXPECT_EQ(d.totals, (converter::FourAmounts{DocAmount{1'000}, DocAmount{1'000}, DocAmount{0},
                                                     DocAmount{0}}));
       }},
      {"receipt discount above the limit",
       [](Req& r) { r.mutable_doc()->mutable_discount()->set_modifier(L + 1);
                    // The total would be 1'199, well in range and covered by the payment, so the
                    // refusal comes from the discount alone.
                    r.mutable_doc()->mutable_markup()->set_modifier(L); },
       "qel.core.receipt.sum.overflow"},
      {"receipt markup above the limit",
       [](Req& r) { r.mutable_doc()->mutable_discount()->set_modifier(L);
                    r.mutable_doc()->mutable_markup()->set_modifier(L + 1); },
       "qel.core.receipt.sum.overflow"},
      {"four-byte currency",
       [&](Req& r) { r.mutable_context()->add_currencies("BYNX"); r.mutable_doc()->mutable_header()->set_currency("BYNX");
                     // The currency is also listed in the context and the payment is exact, with
                     // no change due. What remains to fail is writing four bytes as the document's
                     // currency.
                     pay(r, 1'200); },
       "qel.core.receipt.encoding"},
      {"change above the cash in the register", [&](Req& r) { pay(r, 11'201); }, "qel.core.receipt.cash.in"},
      {"shift counter full", [](Req& r) { r.mutable_attrs()->set_count(65'535); }, "qel.core.attrs.count"},
      {"shift closed", [](Req& r) { r.mutable_context()->mutable_shift_ctx()->mutable_closed_at()->set_seconds(1); },
       "qel.core.receipt.shift.closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from a fresh request, so no change leaks into the next row and the order of
    // rows does not matter.
    auto req = one_item_sale();
    c.change(req);
    if (c.key) {
      EXPECT_EQ(error_key(call(qelcore_create_sale, req)), c.key);
    } else {
      // Successful rows also go through the helper's checks of field order and document reading,
      // even when they have no check of their own.
      const auto resp = sale_ok(req);
      if (c.check) c.check(resp);
    }
  }
}

// Left open by the format: the document counts its lines in 16 bits.
TEST(HostSale, MoreLinesThanTheDocumentCounts) {
  auto req = one_item_sale();
  // With the item already there this makes 65'535 lines, the largest 16-bit count. The source
  // reference stays valid while the list grows, because protobuf moves pointers to the items and
  // not the items themselves.
  for (int i = 0; i < 65'534; ++i) *req.mutable_doc()->add_items() = req.doc().items(0);
  // The payment is exact, so no change is needed from the register, whose counters are emptied
  // below.
  req.mutable_doc()->mutable_payments(0)->set_sum(65'535 * 1'200);
  // Clear empties the message but leaves it present, unlike clear_attrs, which would make the
  // request malformed.
  req.mutable_attrs()->Clear();
  req.mutable_context()->mutable_shift_ctx()->mutable_attrs()->clear();
  const auto resp = sale_ok(req);
  EXPECT_EQ(read_document<SaleDoc>(resp.bin()).items.size(), 65'535u);

  *req.mutable_doc()->add_items() = req.doc().items(0);
  // One more line makes 65'536, which 16 bits cannot hold, so the sale is refused instead of
  // storing a wrapped count.
  EXPECT_EQ(error_key(call(qelcore_create_sale, req)), "qel.core.receipt.encoding");
}

TEST(HostSale, MissingPartsAndUndecodableRequests) {
  auto req = one_item_sale();
  // Every other part is still valid, so the error and the message on stderr can only come from the
  // absent attributes.
  req.clear_attrs();
  const Call missing = call(qelcore_create_sale, req);
  EXPECT_EQ(error_key(missing), "qel.core.input.malformed");
  EXPECT_EQ(missing.stderr_text, "Missing $req.attrs\n");

  // 0x12 0x03 opens field 2, the sale, with three bytes. Inside, 0x18 starts field 3 as a varint,
  // and both 0x80 bytes announce a further byte that never comes. The outer message is well
  // formed; only the nested one fails.
  const std::string bad = "\x12\x03\x18\x80\x80";  // Sale.tp_tax_number cut short
  // The C function is called directly here, so the test can see that on failure the output pointer
  // keeps its null and no buffer is handed over.
  uint8_t* out = nullptr;
  size_t len = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(qelcore_create_sale(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &out, &len),
            QELCORE_UNDECODABLE);
  // A match at position 0 means the text starts with this prefix; the detail after it is left
  // open.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error decoding input: ", 0), 0u);
  EXPECT_EQ(out, nullptr);
}

TEST(HostSale, CountersAndTotalsCarryIntoTheNextSale) {
  auto first = one_item_sale();
  const auto r1 = sale_ok(first);

  auto second = one_item_sale();
  auto* ctx = second.mutable_context();
  // The base request gives document 12. Only the context is changed here, so the 13 read back
  // below shows that the number comes from it.
  ctx->set_next_doc_number(13);
  *ctx->mutable_shift_ctx()->mutable_attrs() = r1.shift_attrs();
  *second.mutable_attrs() = r1.attrs();
  // The first sale had no section, so this checks that a new entry can start from zero beside
  // counters that carry on.
  second.mutable_doc()->mutable_items(0)->mutable_section()->set_code(4);
  SaleDoc bin;
  const auto r2 = sale_ok(second, &bin);

  EXPECT_EQ(bin.header.doc_number, 13u);
  // 11'200 after the first sale plus 1'200. The response's counters can be fed straight back as
  // the next request's input.
  EXPECT_EQ(r2.shift_attrs().at("BYN").cash_in(), 12'400);
  EXPECT_EQ(r2.shift_attrs().at("BYN").income(), 6'400);
  EXPECT_EQ(r2.shift_attrs().at("USD").cash_in(), 50);
  const auto& a = r2.attrs();
  EXPECT_EQ(a.count(), 5u);
  EXPECT_EQ(a.sum(), 7'400);
  // 100 from before, then 200 from each of the two sales.
  EXPECT_EQ(a.taxes().at("20").sum(), 500);
  EXPECT_EQ(a.taxes().at("20").count(), 4);
  EXPECT_EQ(a.payments().at("BYN").cash().sum(), 2'400);
  EXPECT_EQ(a.payments().at("BYN").cash().count(), 2);
  EXPECT_EQ(a.sections().at("4").sum(), 1'200);
}

}  // namespace
}  // namespace qel::host
