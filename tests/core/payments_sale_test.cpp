/*
 * Checks how a receipt's payments are settled against its total and the cash in the register. A
 * successful calculation returns totals and a cash delta by currency and fills the receipt's
 * counters; a failed one returns an error kind and leaves the counters empty. The tests follow
 * that path from change and card groups through the order of errors to the limits, and end with
 * the filter that drops zero payments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/calculator/payments_sale.hpp"

namespace qel::core {
namespace {

using messages::DocumentAttributes;
using messages::DocumentAttributeValue;
using messages::GroupedDocumentAttributeValues;
using messages::Payment;
using messages::PaymentList;
using messages::PaymentsAttributes;
using messages::PaymentsMap;
using messages::ReceiptErrorKind;
using messages::ShiftContext;

// Exclusive bound for the change: L - 1 is accepted and L is refused.
constexpr int64_t L = 0x31FFFFFFFFFF;

// The first value is the payment type: 0 cash, 1 card, 2 other. Sums are signed, so the tests can
// also pass negative ones.
Payment cash(int64_t sum) { return Payment{0, sum, {}, {}, {}}; }
Payment card(int64_t sum, std::optional<std::string> group = {}) { return Payment{1, sum, group, {}, {}}; }
Payment other(int64_t sum) { return Payment{2, sum, {}, {}, {}}; }

ShiftContext register_with(int64_t cash_in, const std::string& currency = "BYN") {
  ShiftContext s;
  s.attrs[currency] = {cash_in, 0};
  return s;
}

// A receipt's payments with its own counter set, as a sale runs them.
struct Receipt {
  // Filled by a successful call, so most checks below start from a fresh receipt to keep earlier
  // payments out of the result.
  DocumentAttributes counters;
  Result<ReceiptPayments, ReceiptErrorKind> pay(uint64_t total, const PaymentList& payments,
                                                const ShiftContext& shift = register_with(0),
                                                size_t change_entries = 0) {
    return calculate_payments("BYN", counters, total, payments, change_entries, shift);
  }
};

// Records a failure without stopping the test and then returns empty payments, so the value is
// never taken from a failed result.
ReceiptPayments expect_ok(Result<ReceiptPayments, ReceiptErrorKind> r) {
  EXPECT_TRUE(r.ok()) << "kind " << (r.ok() ? 0 : static_cast<int>(r.error()));
  return r.ok() ? std::move(r).value() : ReceiptPayments{};
}

// Paying 1500 for 1000 leaves 500 in change, and the cash counter takes 1000, not 1500. The change
// must be covered by what the register held before: 500 is enough and 499 is not, although 1500
// has just been handed in.
TEST(ReceiptPayments, ChangeAgainstTheRegistersCash) {
  Receipt r;
  const auto out = expect_ok(r.pay(1000, {cash(1500)}, register_with(800)));
  EXPECT_EQ(out.totals, (PaymentTotals{{"BYN", {1000, 0, 0, 500}}}));
  EXPECT_EQ(out.cash_delta, (CashDelta{{"BYN", {1000, 1000}}}));
  EXPECT_EQ(r.counters.payments, (PaymentsMap{
                                     {"BYN", {DocumentAttributeValue{1000, 1, 0}, std::nullopt, std::nullopt}}}));

  EXPECT_TRUE(Receipt{}.pay(1000, {cash(1500)}, register_with(500)).ok());
  EXPECT_EQ(Receipt{}.pay(1000, {cash(1500)}, register_with(499)).error(), ReceiptErrorKind::CashIn);
  // Another currency's cash does not count.
  EXPECT_EQ(Receipt{}.pay(1000, {cash(1500)}, register_with(800, "USD")).error(), ReceiptErrorKind::CashIn);
}

TEST(ReceiptPayments, MixedPaymentsWithoutChange) {
  Receipt r;
  const auto out = expect_ok(r.pay(1000, {card(600), cash(400)}, register_with(0)));
  // The totals are in the order cash, card, other, change. The cash delta pairs the cash kept,
  // 400, with the receipt's total, 1000.
  EXPECT_EQ(out.totals, (PaymentTotals{{"BYN", {400, 600, 0, 0}}}));
  EXPECT_EQ(out.cash_delta, (CashDelta{{"BYN", {400, 1000}}}));
  // Without change the register's cash matters only when it is negative.
  EXPECT_EQ(Receipt{}.pay(1000, {card(600), cash(400)}, register_with(-1)).error(), ReceiptErrorKind::CashIn);

  const auto exact = expect_ok(Receipt{}.pay(1000, {card(1000)}));
  EXPECT_EQ(exact.totals, (PaymentTotals{{"BYN", {0, 1000, 0, 0}}}));

  // A receipt of zero without payments is valid and still leaves an entry for its currency, with
  // none of the payment kinds set.
  Receipt empty;
  const auto none = expect_ok(empty.pay(0, {}));
  EXPECT_EQ(none.cash_delta, (CashDelta{{"BYN", {0, 0}}}));
  EXPECT_EQ(empty.counters.payments, (PaymentsMap{{"BYN", {}}}));
}

// The card values cover all four card payments, 100 + 200 + 300 + 400 = 1000, while the groups
// hold only the named ones. The ungrouped 400 is therefore the difference between the values and
// the groups. A kind that was not used stays unset instead of holding zeros.
TEST(ReceiptPayments, CardGroupsAreCounted) {
  Receipt r;
  expect_ok(r.pay(1100, {card(100, "A"), card(200, "A"), card(300, "B"), card(400), other(100)}));
  const PaymentsAttributes& p = r.counters.payments.at("BYN");
  EXPECT_FALSE(p.cash.has_value());
  ASSERT_TRUE(p.card.has_value());
  EXPECT_EQ(p.card->values, (DocumentAttributeValue{1000, 4, 0}));
  EXPECT_EQ(p.card->groups, (messages::DavMap{{"A", {300, 2, 0}}, {"B", {300, 1, 0}}}));
  ASSERT_TRUE(p.other.has_value());
  EXPECT_EQ(p.other->values, (DocumentAttributeValue{100, 1, 0}));
  EXPECT_TRUE(p.other->groups.empty());
}

// Errors come in stages: change entries first, then the payments one by one (currency before
// type), then the cashless total, whether enough was paid, the bound on the change, and last the
// register's cash. Negative sums act as huge unsigned ones: a card payment of -5 exceeds the
// total, and -1 followed by 1 carries out of 64 bits.
TEST(ReceiptPayments, ErrorsInTheirOrder) {
  Payment with_currency = card(10);
  // The receipt's own currency is refused too: a payment may not name one at all.
  with_currency.currency = "BYN";
  Payment unknown = cash(10);
  unknown.type_id = 3;
  struct Case {
    const char* name;
    uint64_t total;
    PaymentList payments;
    size_t change_entries;
    // Set to INT64_MAX where the bound on the change is tested, so that a lack of cash cannot be
    // the cause.
    int64_t in_register;
    ReceiptErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"change map before any payment", 10, {with_currency}, 1, 0, ReceiptErrorKind::PaymentChangeNotSupported},
      {"own currency", 10, {with_currency}, 0, 0, ReceiptErrorKind::PaymentCurrencyNotSupported},
      {"currency before type", 10, {[&] {
                                      Payment p = unknown;
                                      p.currency = "";
                                      return p;
                                    }()},
       0, 0, ReceiptErrorKind::PaymentCurrencyNotSupported},
      {"second cash payment", 200, {cash(100), cash(100)}, 0, 0, ReceiptErrorKind::PaymentsCashMultiple},
      {"second cash before a currency", 200, {cash(100), cash(100), with_currency}, 0, 0,
       ReceiptErrorKind::PaymentsCashMultiple},
      {"unknown type before a second cash", 200, {cash(100), unknown, cash(100)}, 0, 0,
       ReceiptErrorKind::PaymentsTypeUnknown},
      {"card total carries", 10, {card(-1), card(1)}, 0, 0, ReceiptErrorKind::PaymentsArithmeticOverflow},
      {"cashless above the total", 1000, {card(600), other(500)}, 0, 0, ReceiptErrorKind::PaymentsCashlessOverflow},
      {"card above the total", 1000, {card(1001)}, 0, 0, ReceiptErrorKind::PaymentsCashlessOverflow},
      {"negative card", 1000, {card(-5)}, 0, 0, ReceiptErrorKind::PaymentsCashlessOverflow},
      {"not paid", 1000, {cash(900)}, 0, 1000, ReceiptErrorKind::PaymentsNotPayed},
      {"nothing paid", 1, {}, 0, 0, ReceiptErrorKind::PaymentsNotPayed},
      {"negative cash: change at the bound", 1000, {cash(-1)}, 0, INT64_MAX, ReceiptErrorKind::SumOverflow},
      {"change of exactly L", 0, {cash(L)}, 0, INT64_MAX, ReceiptErrorKind::SumOverflow},
      {"change before the register", 1, {cash(L + 1)}, 0, 0, ReceiptErrorKind::SumOverflow},
      {"change above the register", 10, {cash(20)}, 0, 9, ReceiptErrorKind::CashIn},
  };
  for (const auto& c : cases) {
    Receipt r;
    const auto out = r.pay(c.total, c.payments, register_with(c.in_register), c.change_entries);
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.kind) << c.name;
    // The counters are written only once everything has passed; a failure halfway must not leave
    // some payments counted.
    EXPECT_TRUE(r.counters.payments.empty()) << c.name;
  }
}

TEST(ReceiptPayments, LimitsOneBelowTheBound) {
  // A change of L - 1 is the largest there is.
  const auto out = expect_ok(Receipt{}.pay(0, {cash(L - 1)}, register_with(L)));
  EXPECT_EQ(out.totals.at("BYN").change, L - 1);
}

TEST(ReceiptPayments, CardCountAboveTheCounterLimit) {
  // Every count is checked against 65,535 when the payments are counted.
  for (const size_t n : {size_t{65535}, size_t{65536}}) {
    // Each payment is 1 and the total equals their number, so the amounts always match and only
    // the count can cause the refusal.
    const PaymentList payments(n, card(1));
    Receipt r;
    const auto out = r.pay(n, payments);
    if (n == 65535) {
      ASSERT_TRUE(out.ok());
      EXPECT_EQ(r.counters.payments.at("BYN").card->values, (DocumentAttributeValue{65535, 65535, 0}));
    } else {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error(), ReceiptErrorKind::PaymentsArithmeticOverflow);
      EXPECT_TRUE(r.counters.payments.empty());
    }
  }
}

// Zero sums are dropped whatever their type or currency, the rest keep their order, and a negative
// sum stays so that the calculation can still judge it.
TEST(ReceiptPayments, RetainNonzeroPayments) {
  Payment odd_type{9, 0, {}, {}, {}};
  Payment odd_currency = cash(0);
  odd_currency.currency = "USD";
  PaymentList payments = {odd_type, card(5, "A"), odd_currency, other(7), cash(0), cash(-1)};
  retain_nonzero_payments(payments);
  EXPECT_EQ(payments, (PaymentList{card(5, "A"), other(7), cash(-1)}));
  // The removed payments would have failed (unknown type, own currency).
  payments.pop_back();
  // With the negative cash payment taken off the end, 5 + 7 pays the total of 12 exactly.
  EXPECT_TRUE(Receipt{}.pay(12, payments).ok());
}

}  // namespace
}  // namespace qel::core
