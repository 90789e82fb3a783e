// The rollback as a host drives it: requests built and responses parsed with
// the classes generated from the published schema. The sales it annuls are
// written with the document codec and signed with the test signer under the
// private key of the standard's example, as a host receives them from
// elsewhere; the rollback itself runs in the shared library.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/money.hpp"
#include "host/receipt_host.hpp"
#include "support/bign_signer.hpp"

namespace qel::host {
namespace {

namespace conv = qel::converter;
using Bytes = std::vector<uint8_t>;

// A line's sum or total is refused once it reaches this value, while the cashless amounts of a
// sale's totals may still equal it; the tests below cover both sides.
constexpr uint64_t kLimit = kAmountLimit;

Call rollback(const google::protobuf::Message& req) { return call(qelcore_create_rollback, req); }

// Protobuf bytes fields are std::string and the codec works on vectors. Copying by iterators keeps
// embedded zero bytes.
std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// `sum` is the amount before modifiers, so the line total that a rollback counts is sum - discount
// + markup.
conv::SaleDocItem line(uint8_t section, conv::DocItemCode code, std::string name, uint32_t quantity,
                       uint64_t sum, uint64_t discount = 0, uint64_t markup = 0) {
  conv::SaleDocItem item;
  item.section = section;
  item.code = std::move(code);
  item.name = std::move(name);
  item.quantity = quantity;
  item.sum = conv::DocAmount{sum};
  item.discount = conv::DocAmount{discount};
  item.markup = conv::DocAmount{markup};
  return item;
}

conv::DocItemCode plain(std::string digits) { return {conv::DocItemCode::Plain{1, std::move(digits)}}; }

// Number 41 differs from the context's next number 12, the request header's 99 and the target
// number 5 sent by make_request, so a test can tell which of them was used.
conv::DocHeader sale_header(std::string currency = "BYN") {
  return conv::DocHeader{77, "Петрова", 41, conv::DocDateTime{2023, 11, 15, 1, 30, 0},
                         std::move(currency)};
}

// `cashless` already includes `other`, so the card part is cashless - other, and a consistent sale
// has total = cashless + cash. A refund document puts cash before cashless instead.
conv::FourAmounts amounts(uint64_t total, uint64_t cashless, uint64_t cash, uint64_t other) {
  return conv::FourAmounts{conv::DocAmount{total}, conv::DocAmount{cashless}, conv::DocAmount{cash},
                           conv::DocAmount{other}};
}

// A sale of 3000 by card, 1000 by other means and 500 in cash for three
// lines: T = 1000 - 300 + 50 = 750 (section 3, a scanned code with its
// short text only: ukz), 2500 (section 3, a marked code: si) and 1250
// (no section, a plain code: no marking), for a third party.
conv::SaleDoc example_sale() {
  conv::SaleDoc sale;
  sale.header = sale_header();
  // The long text is absent here, and the short one alone puts the line under ukz.
  sale.items.push_back(line(3, {conv::DocItemCode::Scanned{std::nullopt, "0104810000000001ukz", "4810000000001"}},
                            "Молоко", 1'000, 1'000, 300, 50));
  sale.items.push_back(line(3, {conv::DocItemCode::Marked{"010481000000000121si-long", std::nullopt, "04810000000001"}},
                            "Сыр", 2'000, 2'500));
  sale.items.push_back(line(0, plain("123"), "Хлеб", 500, 1'250));
  sale.tp_tax_number = 190'000'001;
  sale.items_total = conv::DocAmount{4'500};
  // Cashless 4,000 is 3,000 by card + 1,000 by other means; with 500 in cash this gives the 4,500
  // of the three lines.
  sale.totals = amounts(4'500, 4'000, 500, 1'000);
  return sale;
}

// One plain line of 1000 paid in cash.
conv::SaleDoc small_sale() {
  // The byte offset patched in RefusedTargets and the sizes in AcceptedShapesOfSale rely on this
  // sale having exactly one line with a plain code.
  conv::SaleDoc sale;
  sale.header = sale_header();
  sale.items.push_back(line(1, plain("42"), "Чай", 1'000, 1'000));
  sale.items_total = conv::DocAmount{1'000};
  sale.totals = amounts(1'000, 0, 1'000, 0);
  return sale;
}

// A document that cannot be written is recorded as a failure and gives empty bytes, so the test
// goes on with an empty target.
Bytes write(const conv::QelDocument& doc) {
  auto bytes = conv::to_bytes(doc);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : Bytes{};
}

// What a host holds of a finished sale. The three parts are separate copies, so a test can damage
// one and leave the others intact.
struct Signed {
  Bytes target;
  Bytes signature;
  Bytes key;
};

// The signature must be computed before `target` is moved into the result. The public key comes
// from the same private key, so the three parts match.
Signed sign(Bytes target) {
  const auto d = qel::test::example_private_key();
  Bytes signature = qel::test::bign_sign(target, d);
  return Signed{std::move(target), std::move(signature), qel::test::bign_public_key(d)};
}

// The register of the receipt tests, 4 rollbacks counted, 2000 of them in
// cash. The cashier's name is 40 characters long and BYN is missing from the
// currencies: neither stops a rollback.
qelcore::RollbackRequest make_request(const Signed& s) {
  qelcore::RollbackRequest req;
  fill_context(*req.mutable_context());
  req.mutable_context()->clear_currencies();
  req.mutable_context()->add_currencies("USD");
  auto* doc = req.mutable_doc();
  fill_header(*doc->mutable_header());
  std::string cashier;
  for (int i = 0; i < 40; ++i) cashier += "Я";
  doc->mutable_header()->set_cashier(cashier);
  doc->set_target(as_string(s.target));
  doc->set_signature(as_string(s.signature));
  doc->set_pub_key(as_string(s.key));
  doc->set_uid("uid-7");
  // Target number 5 and sum -3 contradict the sale on purpose: a successful rollback must replace
  // them with the sale's own values, not trust the request.
  doc->set_target_number(5);
  doc->set_sum(-3);
  auto* attrs = req.mutable_attrs();
  attrs->set_count(4);
  attrs->set_sum(10'000);
  auto& byn = (*attrs->mutable_payments())["BYN"];
  byn.mutable_cash()->set_sum(2'000);
  byn.mutable_cash()->set_count(4);
  return req;
}

qelcore::RollbackResponse parse_ok(const Call& c) {
  qelcore::RollbackResponse resp;
  EXPECT_EQ(c.status, QELCORE_OK) << error_key(c);
  // The status is tested first, so an error reply is never parsed as a rollback response.
  EXPECT_TRUE(c.status == QELCORE_OK && resp.ParseFromString(c.reply));
  return resp;
}

void expect_counter(const qelcore::DocumentAttributeValue& v, int64_t sum, int64_t count,
                    int64_t quantity, const char* what) {
  EXPECT_EQ(v.sum(), sum) << what;
  EXPECT_EQ(v.count(), count) << what;
  EXPECT_EQ(v.quantity(), quantity) << what;
}

TEST(HostRollback, AnnulsTheExampleSale) {
  // Card and other amounts, a third party, sections and both kinds of marking meet in this one
  // sale, so the expected numbers below can be traced back to its three lines and four totals.
  const Signed s = sign(write(example_sale()));
  const auto req = make_request(s);
  const Call c = rollback(req);
  const auto resp = parse_ok(c);
  EXPECT_TRUE(c.stderr_text.empty());

  // The sale's cash leaves the register; income and other currencies stay.
  ASSERT_EQ(resp.shift_attrs().size(), 2u);
  // 10,000 - 500 in cash. The 4,000 that left the sale without cash do not touch the register.
  EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), 9'500);
  EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 4'000);
  EXPECT_EQ(resp.shift_attrs().at("USD").cash_in(), 50);

  const auto& a = resp.attrs();
  // One more rollback after 4, and 10,000 + 4,500 = 14,500.
  EXPECT_EQ(a.count(), 5u);
  EXPECT_EQ(a.sum(), 14'500);
  ASSERT_EQ(a.sections().size(), 1u);
  // Two lines belong to section 3: 750 + 2,500 = 3,250 and 1,000 + 2,000 = 3,000. The third line
  // has section 0 and opens no counter.
  expect_counter(a.sections().at("3"), 3'250, 2, 3'000, "section 3");
  // The marking counter adds 1,000 for the line although its quantity is 2,000; the section
  // counter above takes the real quantity.
  expect_counter(a.marking().si(), 2'500, 1, 1'000, "si");
  expect_counter(a.marking().ukz(), 750, 1, 1'000, "ukz");
  expect_counter(a._3party().values(), 4'500, 1, 0, "third party");
  // The third party's group is its tax number written as text.
  expect_counter(a._3party().groups().at("190000001"), 4'500, 1, 0, "third party group");
  ASSERT_EQ(a.payments().size(), 1u);
  const auto& pay = a.payments().at("BYN");
  // Cash continues from the request, 2,000 + 500 and 4 + 1, whereas card and other start from
  // nothing.
  expect_counter(pay.cash(), 2'500, 5, 0, "cash");
  // The sale states no card amount; it follows from cashless 4,000 - other 1,000.
  expect_counter(pay.card().values(), 3'000, 1, 0, "card");
  expect_counter(pay.other().values(), 1'000, 1, 0, "other");
  // A sale document gives payment totals without groups, so there is nothing to fill these maps
  // with.
  EXPECT_TRUE(pay.card().groups().empty());
  EXPECT_TRUE(pay.other().groups().empty());
  EXPECT_TRUE(a.taxes().empty());
  EXPECT_FALSE(a.has_modifiers());
  EXPECT_FALSE(a.has_items_modifiers());

  // The echo: sum and target number from the sale, everything else as sent.
  auto expected_doc = req.doc();
  expected_doc.set_sum(4'500);
  expected_doc.set_target_number(41);
  // Comparing the encoded messages covers the remaining fields too, among them the uncut
  // 40-character cashier name.
  EXPECT_EQ(resp.doc().SerializeAsString(), expected_doc.SerializeAsString());
  EXPECT_EQ(resp.doc().uid(), "uid-7");
  EXPECT_EQ(resp.total(), 4'500);

  // The document: the request header's number and time, the sale's number,
  // the lines' texts and names, the sale's total.
  std::string cashier20;
  // The document keeps 20 of the 40 characters. Each letter takes two bytes in UTF-8, so the cut
  // counts characters, not bytes.
  for (int i = 0; i < 20; ++i) cashier20 += "Я";
  conv::RollbackDoc expected;
  // Unlike a refund, a rollback takes its number from the request header, 99, and not 12 from the
  // context. The header's time, 23:13:20 UTC, is written as 02:13:20 local time on the next day.
  expected.header = conv::DocHeader{77, cashier20, 99, conv::DocDateTime{2023, 11, 15, 2, 13, 20}, "BYN"};
  expected.target_number = 41;
  // Just the scanned and marked texts are carried over; the plain code "123" leaves both texts
  // empty.
  expected.items = {{std::nullopt, "0104810000000001ukz", "Молоко"},
                    {"010481000000000121si-long", std::nullopt, "Сыр"},
                    {std::nullopt, std::nullopt, "Хлеб"}};
  expected.sum = conv::DocAmount{4'500};
  // The lines differ in size by the text they carry: 51 bytes without one, 51 + 64 = 115 with the
  // short text and 51 + 256 = 307 with the long one.
  EXPECT_EQ(resp.bin().size(), 42u + 115 + 307 + 51 + 18);
  EXPECT_EQ(read_document<conv::RollbackDoc>(resp.bin()), expected);

  // Nothing is kept: the same request gives the same response.
  EXPECT_EQ(rollback(req).reply, c.reply);
}

// The whole road: the library makes a sale of 3000 by card, 1000 by other
// means and 500 in cash, the sale's document is signed, and the
// library annuls it, with the shift totals the sale returned.
TEST(HostRollback, AnnulsASaleTheLibraryMade) {
  qelcore::SaleRequest sale_req;
  fill_context(*sale_req.mutable_context());
  qelcore::Sale* sale = sale_req.mutable_doc();
  fill_header(*sale->mutable_header());
  auto add_item = [&](const char* name, int64_t price, uint32_t section) {
    qelcore::Item* it = sale->add_items();
    it->set_name(name);
    it->set_price(price);
    it->set_quantity(1'000);
    // Section 0 stands for no section here, so the field is left unset.
    if (section != 0) it->mutable_section()->set_code(section);
    return it;
  };
  auto* milk = add_item("Молоко", 1'000, 3);
  milk->mutable_discount()->set_modifier(300);
  milk->mutable_markup()->set_modifier(50);
  auto* scans = add_item("Вино", 2'500, 3)->mutable_code()->mutable_scan_list();
  scans->add_scans()->set_scan1(std::string(40, 'L'));
  scans->add_scans()->set_scan4("48100000000017");
  add_item("Хлеб", 1'250, 0);
  sale->set_tp_tax_number(190'000'001);
  add_payment(sale->mutable_payments(), 1, 3'000);
  add_payment(sale->mutable_payments(), 2, 1'000);
  add_payment(sale->mutable_payments(), 0, 500);
  // This makes the counters present in the request while leaving them empty.
  sale_req.mutable_attrs();
  const Call sold = call(qelcore_create_sale, sale_req);
  ASSERT_EQ(sold.status, QELCORE_OK) << error_key(sold);
  qelcore::SaleResponse sale_resp;
  ASSERT_TRUE(sale_resp.ParseFromString(sold.reply));
  ASSERT_EQ(sale_resp.total(), 4'500);

  auto req = make_request(sign(as_bytes(sale_resp.bin())));
  *req.mutable_context()->mutable_shift_ctx()->mutable_attrs() = sale_resp.shift_attrs();
  const auto resp = parse_ok(rollback(req));
  EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), 10'000);
  EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 8'500);
  const auto& a = resp.attrs();
  EXPECT_EQ(a.count(), 5u);
  EXPECT_EQ(a.sum(), 14'500);
  // Both lines of section 3 have a quantity of 1,000 here, hence 2,000 and not the 3,000 of the
  // previous test.
  expect_counter(a.sections().at("3"), 3'250, 2, 2'000, "section 3");
  expect_counter(a.marking().si(), 2'500, 1, 1'000, "si");
  // The milk was sold without a code, so nothing is counted under ukz.
  EXPECT_FALSE(a.marking().has_ukz());
  expect_counter(a._3party().groups().at("190000001"), 4'500, 1, 0, "third party");
  const auto& pay = a.payments().at("BYN");
  expect_counter(pay.cash(), 2'500, 5, 0, "cash");
  expect_counter(pay.card().values(), 3'000, 1, 0, "card");
  expect_counter(pay.other().values(), 1'000, 1, 0, "other");
  // The sale was numbered 12 from its context, and the rollback finds that number in the signed
  // document, not in the 5 that was sent.
  EXPECT_EQ(resp.doc().target_number(), 12u);
  EXPECT_EQ(resp.total(), 4'500);
  const auto bin = read_document<conv::RollbackDoc>(resp.bin());
  EXPECT_EQ(bin.target_number, 12u);
  EXPECT_EQ(bin.header.doc_number, 99u);
  ASSERT_EQ(bin.items.size(), 3u);
  // The text scanned as scan1 at the sale comes back through the sale document as the long text.
  EXPECT_EQ(bin.items[1].text256, std::string(40, 'L'));
  EXPECT_EQ(bin.items[1].name, "Вино");
  EXPECT_EQ(bin.sum, conv::DocAmount{4'500});
}

TEST(HostRollback, AcceptedShapesOfSale) {
  struct Case {
    const char* name;
    conv::SaleDoc sale;
    int64_t cash_in;   // BYN after the rollback
    int64_t cash_sum;  // of the payments counter
    size_t bin_size;
  };
  // A sale without lines is accepted; its rollback is 42 + 18 = 60 bytes, and one plain line adds
  // 51 to make 111.
  conv::SaleDoc no_lines;
  no_lines.header = sale_header();
  no_lines.totals = amounts(0, 0, 0, 0);
  conv::SaleDoc by_card = small_sale();
  by_card.totals = amounts(1'000, 1'000, 0, 0);
  conv::SaleDoc at_limit = small_sale();
  // Cashless and other both equal the limit, so the card part is 0. They do not add up to the
  // total of 1,000, and the rollback is accepted all the same.
  at_limit.totals = amounts(1'000, kLimit, 0, kLimit);
  const Case cases[] = {
      {"no lines", no_lines, 10'000, 2'000, 60},
      {"wholly by card", by_card, 10'000, 2'000, 111},
      {"in cash", small_sale(), 9'000, 3'000, 111},
      {"cashless amounts at the limit", at_limit, 10'000, 2'000, 111},
  };
  for (const auto& c : cases) {
    const auto resp = parse_ok(rollback(make_request(sign(write(c.sale)))));
    EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), c.cash_in) << c.name;
    const auto& pay = resp.attrs().payments().at("BYN");
    // The cash count goes from 4 to 5 even when the sale had no cash, and card and other are
    // likewise counted once with a sum of 0.
    expect_counter(pay.cash(), c.cash_sum, 5, 0, c.name);
    EXPECT_EQ(pay.card().values().count(), 1) << c.name;
    EXPECT_EQ(pay.other().values().count(), 1) << c.name;
    EXPECT_EQ(resp.bin().size(), c.bin_size) << c.name;
    EXPECT_EQ(resp.total(), static_cast<int64_t>(c.sale.totals.amount1.minor)) << c.name;
  }
}

TEST(HostRollback, RefusedTargets) {
  struct Case {
    const char* name;
    qelcore::RollbackRequest req;
    std::string key;
    std::string diagnostics;
  };
  const std::string kInvalid = "qel.core.receipt.rollback.invalid-target";
  const std::string kSign = "qel.core.receipt.rollback.target.sign";
  const Signed good = sign(write(small_sale()));
  auto with_sale = [&](conv::SaleDoc sale) { return make_request(sign(write(sale))); };

  conv::RefundDoc refund;
  refund.header = sale_header();
  refund.totals = amounts(1'000, 1'000, 0, 0);
  Bytes appended = good.target;
  appended.push_back(0);
  auto short_signature = make_request(good);
  short_signature.mutable_doc()->set_signature(as_string(Bytes(good.signature.begin(), good.signature.end() - 1)));
  auto short_key = make_request(good);
  short_key.mutable_doc()->set_pub_key(as_string(Bytes(good.key.begin(), good.key.begin() + 31)));
  auto no_header = make_request(good);
  no_header.mutable_doc()->clear_header();
  auto late = make_request(good);
  late.mutable_doc()->mutable_header()->mutable_at()->set_seconds(kOpened + 86'401);
  auto closed = make_request(good);
  closed.mutable_context()->mutable_shift_ctx()->mutable_closed_at()->set_seconds(kOpened + 7'200);
  auto counted_full = make_request(good);
  counted_full.mutable_attrs()->set_count(65'535);
  auto little_cash = make_request(good);
  (*little_cash.mutable_context()->mutable_shift_ctx()->mutable_attrs())["BYN"].set_cash_in(999);

  conv::SaleDoc sum_at_limit = small_sale();
  sum_at_limit.items[0].sum = conv::DocAmount{kLimit};
  conv::SaleDoc negative_total = small_sale();
  negative_total.items[0].discount = conv::DocAmount{1'001};
  conv::SaleDoc total_at_limit = small_sale();
  total_at_limit.items[0].sum = conv::DocAmount{kLimit - 1};
  total_at_limit.items[0].markup = conv::DocAmount{1};
  conv::SaleDoc other_above_cashless = small_sale();
  other_above_cashless.totals = amounts(1'000, 0, 1'000, 1);
  // The amount field can hold up to 156 hundredths more than the limit: a
  // total of whole units 2^39 - 1 and 255 hundredths, patched into the bytes,
  // which the rollback's own document cannot hold.
  conv::SaleDoc big = small_sale();
  big.totals = amounts(kLimit, kLimit, 0, 0);
  Bytes above_limit = write(big);
  above_limit[1 + 37 + 2 + 80 + 4 + 18 + 5] = 0xFF;  // hundredths of amount1

  const Case cases[] = {
      {"refund document", make_request(sign(write(refund))), kInvalid, ""},
      {"one byte appended", make_request(sign(appended)), kInvalid,
       "Rollback target deserialization error: Parse(\"Too much data\")\n"},
      {"truncated", make_request(sign(Bytes(good.target.begin(), good.target.end() - 1))), kInvalid,
       "Rollback target deserialization error: Incomplete(240 bits)\n"},
      {"empty target", make_request(sign({})), kInvalid,
       "Rollback target deserialization error: Incomplete(8 bits)\n"},
      {"other currency", with_sale([] { auto s = small_sale(); s.header = sale_header("USD"); return s; }()),
       kInvalid, ""},
      {"signature of 47 bytes", short_signature, kSign, ""},
      {"key of 31 bytes", short_key, kSign, ""},
      {"signature of another document", [&] {
         auto r = make_request(good);
         r.mutable_doc()->set_signature(as_string(sign(write(example_sale())).signature));
         return r;
       }(), kSign, ""},
      {"line sum at the limit", with_sale(sum_at_limit), kInvalid, ""},
      {"line total below zero", with_sale(negative_total), kInvalid, ""},
      {"line total at the limit", with_sale(total_at_limit), kInvalid, ""},
      {"other means above card + other", with_sale(other_above_cashless), kInvalid, ""},
      {"total above the limit", make_request(sign(above_limit)), "qel.core.receipt.encoding", ""},
      {"no header", no_header, "qel.core.receipt.header.missing", ""},
      {"more than 24 hours after the opening", late, "qel.core.receipt.shift.24h", ""},
      {"shift closed", closed, "qel.core.receipt.shift.closed", ""},
      {"counter full", counted_full, "qel.core.attrs.count", ""},
      {"less cash than the sale's", little_cash, "qel.core.attrs.cash-in.neg", ""},
  };
  for (const auto& c : cases) {
    const Call call = rollback(c.req);
    EXPECT_EQ(error_key(call), c.key) << c.name;
    EXPECT_EQ(call.stderr_text, c.diagnostics) << c.name;
  }
}

// A signed sale whose trailer holds `totals`. The reader takes amounts up to
// 156 minor units above the limit, which the writer refuses: such an amount
// is written as the limit (hundredths 99) and its hundredths byte raised. The
// trailer's four amounts of six bytes each come just before the 30 zero
// bytes that end the document.
Signed sale_with_totals(conv::SaleDoc sale, const std::array<uint64_t, 4>& totals) {
  auto capped = [](uint64_t v) { return std::min(v, kLimit); };
  sale.totals = amounts(capped(totals[0]), capped(totals[1]), capped(totals[2]), capped(totals[3]));
  Bytes bytes = write(sale);
  for (size_t k = 0; k < 4; ++k)
    if (totals[k] > kLimit)
      bytes[bytes.size() - 30 - 24 + 6 * k + 5] = static_cast<uint8_t>(totals[k] - kLimit + 99);
  auto read = conv::from_bytes(bytes);
  const auto* back = read.ok() ? std::get_if<conv::SaleDoc>(&*read) : nullptr;
  EXPECT_TRUE(back && back->totals == amounts(totals[0], totals[1], totals[2], totals[3]));
  return sign(std::move(bytes));
}

// Trailer amounts above the limit are refused where they are counted (the
// payments counter) or written (the rollback's total); a line without a
// total is refused before the trailer is looked at, other means above card +
// other (a negative card sum) only once everything else has passed.
TEST(HostRollback, TrailerAmountsAgainstTheLimit) {
  struct Case {
    const char* name;
    conv::SaleDoc sale;
    std::array<uint64_t, 4> totals;  // R, card + other, cash, other
    std::string key;                 // "": accepted
    int64_t card = 0, other = 0;     // counted when accepted; cash is the third amount
  };
  conv::SaleDoc no_total = small_sale();
  no_total.items[0].sum = conv::DocAmount{kLimit - 1};
  no_total.items[0].markup = conv::DocAmount{1};
  const std::string kOverflow = "qel.core.receipt.payments.arithmetic.overflow";
  const std::string kInvalid = "qel.core.receipt.rollback.invalid-target";
  const Case cases[] = {
      {"cash above", small_sale(), {100, 0, kLimit + 1, 0}, kOverflow},
      {"card above", small_sale(), {100, kLimit + 1, 0, 0}, kOverflow},
      {"other at the largest readable amount", small_sale(), {100, kLimit + 156, 0, kLimit + 156}, kOverflow},
      {"card + other above, card within", small_sale(), {100, kLimit + 1, 0, 2}, "", kLimit - 1, 2},
      {"total above", small_sale(), {kLimit + 1, 0, 0, 0}, "qel.core.receipt.encoding"},
      {"line without a total before cash above", no_total, {100, 0, kLimit + 1, 0}, kInvalid},
      {"other above, card + other below it", small_sale(), {5, 0, 0, kLimit + 1}, kOverflow},
      {"other above card + other, all in cash", small_sale(), {5, 0, 5, 5}, kInvalid},
      {"other above card + other, part in cash", small_sale(), {5, 3, 2, 5}, kInvalid},
      {"total above before other above card + other", small_sale(), {kLimit + 1, 0, 5, 5},
       "qel.core.receipt.encoding"},
      {"total and cash at the limit", small_sale(), {kLimit, 0, kLimit, 0}, ""},
      {"card at the limit", small_sale(), {100, kLimit, 0, 0}, "", kLimit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The register holds L and no rollback is counted yet, so that every
    // amount up to the limit can be counted and taken out.
    auto req = make_request(sale_with_totals(c.sale, c.totals));
    (*req.mutable_context()->mutable_shift_ctx()->mutable_attrs())["BYN"].set_cash_in(kLimit);
    req.mutable_attrs()->Clear();
    const Call call = rollback(req);
    EXPECT_EQ(error_key(call), c.key);
    EXPECT_TRUE(call.stderr_text.empty());
    if (!c.key.empty()) continue;
    const auto resp = parse_ok(call);
    const auto cash = static_cast<int64_t>(c.totals[2]);
    EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), static_cast<int64_t>(kLimit) - cash);
    EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 4'000);
    const auto& pay = resp.attrs().payments().at("BYN");
    expect_counter(pay.cash(), cash, 1, 0, "cash");
    expect_counter(pay.card().values(), c.card, 1, 0, "card");
    expect_counter(pay.other().values(), c.other, 1, 0, "other");
    EXPECT_EQ(resp.attrs().sum(), static_cast<int64_t>(c.totals[0]));
    EXPECT_EQ(resp.total(), static_cast<int64_t>(c.totals[0]));
    EXPECT_EQ(read_document<conv::RollbackDoc>(resp.bin()).sum, conv::DocAmount{c.totals[0]});
  }
}

// Every single flipped bit of the target, the signature or the key is
// refused: with the signature's key where the target still reads as a sale
// (the signature is checked before the currency), otherwise as an invalid
// target.
TEST(HostRollback, EveryFlippedBitIsRefused) {
  const Signed good = sign(write(small_sale()));
  // Without this success the refusals below would prove nothing, since the unchanged request might
  // be refused too.
  ASSERT_EQ(rollback(make_request(good)).status, QELCORE_OK);
  auto flip = [](Bytes b, size_t bit) {
    // Bits are numbered from the most significant one of each byte, so bit 0 flips 0x80 of the
    // first byte.
    b[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    return b;
  };
  size_t signature_refusals = 0;
  for (size_t bit = 0; bit < good.target.size() * 8; ++bit) {
    Signed s = good;
    s.target = flip(good.target, bit);
    // The codec decides here which key to expect. `sale` points into `doc`, so `doc` has to stay
    // alive while it is used.
    auto doc = conv::from_bytes(s.target);
    const auto* sale = doc.ok() ? std::get_if<conv::SaleDoc>(&doc.value()) : nullptr;
    const bool readable = sale != nullptr;
    const std::string key = error_key(rollback(make_request(s)));
    EXPECT_EQ(key, readable ? "qel.core.receipt.rollback.target.sign"
                            : "qel.core.receipt.rollback.invalid-target")
        << "target bit " << bit;
    signature_refusals += readable;
  }
  // Size * 4 is half the number of bits. This makes sure the signature check was really exercised,
  // and not just the reading of broken targets.
  EXPECT_GT(signature_refusals, good.target.size() * 4);  // most bits are free values
  for (size_t bit = 0; bit < good.signature.size() * 8; ++bit) {
    Signed s = good;
    s.signature = flip(good.signature, bit);
    EXPECT_EQ(error_key(rollback(make_request(s))), "qel.core.receipt.rollback.target.sign")
        << "signature bit " << bit;
  }
  for (size_t bit = 0; bit < good.key.size() * 8; ++bit) {
    Signed s = good;
    s.key = flip(good.key, bit);
    EXPECT_EQ(error_key(rollback(make_request(s))), "qel.core.receipt.rollback.target.sign")
        << "key bit " << bit;
  }
}

}  // namespace
}  // namespace qel::host
