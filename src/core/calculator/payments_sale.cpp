/*
 * Settles a receipt total against its card, other and cash payments and enters the result in the
 * receipt's counters. calculate_payments walks the list once, holding cash in locals and the two
 * cashless kinds in Cashless records, then takes card, other and cash off the total in that order.
 * The checks build on each other: later subtractions and signed casts rely on the bounds set
 * before them. Zero sums are expected to be gone by then, which retain_nonzero_payments sees to.
 */
#include "core/calculator/payments_sale.hpp"

#include <algorithm>
#include <optional>

#include "common/money.hpp"
#include "core/attrs/counter_tally.hpp"
#include "core/attrs/document_attributes.hpp"

namespace qel::core {

using messages::DocumentAttributeValue;
using messages::GroupedDocumentAttributeValues;
using messages::ReceiptErrorKind;

namespace {

enum PaymentType : uint32_t { kCash = 0, kCard = 1, kOther = 2 };

// One cashless kind: its running total and its counter, whose groups are
// tallied (complete after `finish`).
struct Cashless {
  uint64_t total = 0;
  Box<GroupedDocumentAttributeValues> counter;
  // Created together with `counter`, over that counter's own groups, at the first payment of the
  // kind; both stay empty when there is none.
  std::optional<CounterTally> groups;

  void finish() {
    if (groups) groups->finish();
  }
};

// Plain counter addition; the sums are added unsigned so that a negative
// payment wraps instead of overflowing. The checks that follow refuse any
// receipt whose sums would not fit.
void count_payment(DocumentAttributeValue& c, uint64_t sum) {
  c.sum = static_cast<int64_t>(as_unsigned(c.sum) + sum);
  c.count += 1;
}

[[nodiscard]] bool add_cashless(Cashless& kind, const messages::Payment& p) {
  const uint64_t sum = as_unsigned(p.sum);
  // A negative sum reads as a huge one: -1 becomes 2^64-1, which either carries here or exceeds
  // the receipt total later.
  if (__builtin_add_overflow(kind.total, sum, &kind.total)) return false;
  if (!kind.counter) {
    kind.counter.emplace();
    kind.groups.emplace(kind.counter->groups);
  }
  if (!kind.counter->values) kind.counter->values.emplace();
  count_payment(*kind.counter->values, sum);
  if (p.group) kind.groups->add(*p.group, {static_cast<int64_t>(sum), 1, 0});
  return true;
}

}  // namespace

PaymentSplit split_of(const PaymentTotals& totals, std::string_view currency) {
  const auto it = totals.find(currency);
  return it == totals.end() ? PaymentSplit{} : it->second;
}

void retain_nonzero_payments(messages::PaymentList& payments) {
  // Without this a cash payment of 0 next to a real one would be refused as a second cash payment.
  payments.erase(std::remove_if(payments.begin(), payments.end(), [](const messages::Payment& p) { return p.sum == 0; }),
                 payments.end());
}

Result<ReceiptPayments, ReceiptErrorKind> calculate_payments(const Text& currency,
                                                             messages::DocumentAttributes& receipt,
                                                             uint64_t total,
                                                             const messages::PaymentList& payments,
                                                             size_t change_entries,
                                                             const messages::ShiftContext& shift) {
  if (change_entries != 0) return Err{ReceiptErrorKind::PaymentChangeNotSupported};

  std::optional<DocumentAttributeValue> cash_counter;
  uint64_t cash_paid = 0;
  Cashless card, other;
  for (const messages::Payment& p : payments) {
    if (p.currency) return Err{ReceiptErrorKind::PaymentCurrencyNotSupported};
    switch (p.type_id) {
      case kCash:
        // The counter doubles as the mark that cash was already seen.
        if (cash_counter) return Err{ReceiptErrorKind::PaymentsCashMultiple};
        cash_paid = as_unsigned(p.sum);
        cash_counter = DocumentAttributeValue{p.sum, 1, 0};
        break;
      case kCard:
        if (!add_cashless(card, p)) return Err{ReceiptErrorKind::PaymentsArithmeticOverflow};
        break;
      case kOther:
        if (!add_cashless(other, p)) return Err{ReceiptErrorKind::PaymentsArithmeticOverflow};
        break;
      default:
        return Err{ReceiptErrorKind::PaymentsTypeUnknown};
    }
  }
  // The tallies must be finished before the counters are moved out below.
  card.finish();
  other.finish();

  // The cashless payments may cover the total but not exceed it.
  if (card.total > total) return Err{ReceiptErrorKind::PaymentsCashlessOverflow};
  // Cannot wrap after the check above. For a total of 1000 with card 300, other 200 and cash 600,
  // 700 is left after card, 500 is due in cash and the change is 100.
  uint64_t due = total - card.total;
  if (other.total > due) return Err{ReceiptErrorKind::PaymentsCashlessOverflow};
  due -= other.total;

  if (cash_paid < due) return Err{ReceiptErrorKind::PaymentsNotPayed};
  const uint64_t change = cash_paid - due;
  // The counter holds the cash kept: what was paid less the change.
  if (cash_counter) cash_counter->sum = static_cast<int64_t>(due);

  // Card and other together are at most `total` here, so their sum cannot carry; a negative cash
  // sum ends here as an enormous change.
  if (due >= kAmountLimit || change >= kAmountLimit || card.total + other.total >= kAmountLimit)
    return Err{ReceiptErrorKind::SumOverflow};

  const auto entry = shift.attrs.find(currency);
  const int64_t in_register = entry == shift.attrs.end() ? 0 : entry->second.cash_in;
  // Change must come from cash held before this receipt: in the example the register needs 100
  // already, and a currency without an entry counts as 0.
  if (in_register < static_cast<int64_t>(change)) return Err{ReceiptErrorKind::CashIn};

  messages::PaymentsAttributes counter{cash_counter, std::move(card.counter), std::move(other.counter)};
  // Kept as the last step that can fail, so that no earlier refusal leaves a trace in `receipt`.
  if (!add_attr_entry(receipt, currency, counter).ok())
    return Err{ReceiptErrorKind::PaymentsArithmeticOverflow};

  const PaymentSplit split{static_cast<int64_t>(due), static_cast<int64_t>(card.total),
                           static_cast<int64_t>(other.total), static_cast<int64_t>(change)};
  // The move pairs the cash kept with the whole total, cashless part included: 500 and 1000 in the
  // example.
  return ReceiptPayments{CashDelta{{currency, CashMove{split.cash, static_cast<int64_t>(total)}}},
                         PaymentTotals{{currency, split}}};
}

}  // namespace qel::core
