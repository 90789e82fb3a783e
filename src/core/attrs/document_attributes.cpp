#include "core/attrs/document_attributes.hpp"

#include <array>
#include <cassert>
#include <cstddef>
#include <compare>
#include <utility>

#include "core/attrs/counter_limits.hpp"

namespace qel::core {

using messages::AttrsErrorKind;
using messages::DocumentAttributes;
using messages::DocumentAttributeValue;
using messages::GroupedDocumentAttributeValues;
using messages::MarkingAttributes;
using messages::ModifiersAttributes;
using messages::PaymentsAttributes;

namespace {


// An addition never copies the accumulated counters. A check pass walks the
// added counters and computes each new counter against its accumulated one (a
// missing one reads as zeros), stopping at the first failure having changed
// nothing, and notes the new values of the counters that exist. When it met
// nothing missing and every note fitted, storing the notes completes the
// addition. Otherwise an apply pass, which can no longer fail, walks again,
// creating what is missing and storing the values. Each counter is reached
// once per walk, so checking them one by one is the same as checking them all
// after the addition. Both passes see the accumulated set through writable
// pointers (null for what is missing); only the apply pass and the notes
// write through them.
enum class Pass { Check, Apply };

// The new values the check pass found for counters that already exist.
class Notes {
 public:
  void record(DocumentAttributeValue* target, const DocumentAttributeValue& value) {
    if (size_ == kCapacity) complete_ = false;
    if (!complete_) return;
    notes_[size_++] = {target, value.sum, value.count, value.quantity};
  }
  // Something to be created was met: the apply pass must run.
  void incomplete() { complete_ = false; }

  // Stores the notes when they complete the addition.
  [[nodiscard]] bool commit() const {
    if (!complete_) return false;
    for (std::size_t i = 0; i < size_; ++i) *notes_[i].target = {notes_[i].sum, notes_[i].count, notes_[i].quantity};
    return true;
  }

 private:
  // Enough for the counters of a large receipt; a bigger one takes the apply pass.
  static constexpr std::size_t kCapacity = 128;
  struct Note {  // no initializers: the array stays unwritten until used
    DocumentAttributeValue* target;
    int64_t sum, count, quantity;
  };
  std::array<Note, kCapacity> notes_;
  std::size_t size_ = 0;
  bool complete_ = true;
};

template <Pass P>
struct Walk {
  Notes* notes = nullptr;  // the check pass's notes

  // The optional part `member` of `parent`, inline or boxed: when checking,
  // the part if both are present, else null; when applying, the part,
  // created empty if absent.
  template <class Parent, class O>
  typename O::value_type* part(Parent* parent, O Parent::*member) {
    if constexpr (P == Pass::Check) {
      if (parent && parent->*member) return &*(parent->*member);
      notes->incomplete();
      return nullptr;
    } else {
      O& slot = parent->*member;
      return slot ? &*slot : &slot.emplace();
    }
  }

  // The map `member` of `parent`, null when checking an absent parent.
  template <class Parent, class M>
  M* map_of(Parent* parent, M Parent::*member) {
    return parent ? &(parent->*member) : nullptr;
  }

  // The entry of `key` in `map` at or after `it`, which the walk moves on:
  // when checking, the entry or null; when applying, the entry, created as a
  // default value when missing (the key copied only then).
  template <class Map>
  typename Map::mapped_type* entry(Map& map, typename Map::iterator& it, const Text& key) {
    int order = 1;
    while (it != map.end() && (order = key_view(it->first).compare(key)) < 0) ++it;
    if (it != map.end() && order == 0) return &it->second;
    if constexpr (P == Pass::Check) {
      notes->incomplete();
      return nullptr;
    } else {
      it = map.try_emplace(it, key);
      return &it->second;
    }
  }

  // Visits each entry of `added`, in key order, with its accumulated
  // counterpart. Both maps are sorted alike, so the accumulated map is walked
  // alongside; one more than eight times larger is searched key by key instead.
  // Applying, the missing entries are first made in one merging pass, so that
  // no entry moves during the visits.
  template <class Map, class Visit>
  Status<AttrsErrorKind> each_entry(Map* acc, const Map& added, Visit visit) {
    using V = typename Map::mapped_type;
    if (!acc) {  // checking under an absent part, already noted as incomplete
      for (const auto& [key, value] : added) QEL_TRY(visit(static_cast<V*>(nullptr), value));
      return ok_unit;
    }
    if constexpr (P == Pass::Apply) acc->insert_missing_keys(added);
    const bool search = acc->size() / 8 > added.size();
    auto it = acc->begin();
    for (const auto& [key, value] : added) {
      if (search) it = acc->lower_bound(key);
      QEL_TRY(visit(entry(*acc, it, key), value));
    }
    return ok_unit;
  }

  Status<AttrsErrorKind> one(DocumentAttributeValue* acc, const DocumentAttributeValue& added, CounterLimit limit) {
    QEL_TRY_ASSIGN(const DocumentAttributeValue sum, add_counter(acc ? *acc : DocumentAttributeValue{}, added, limit));
    if constexpr (P == Pass::Check) {
      notes->record(acc, sum);
    } else {
      *acc = sum;
    }
    return ok_unit;
  }

  template <class Map>
  Status<AttrsErrorKind> map(Map* acc, const Map& added, CounterLimit limit) {
    return each_entry(
        acc, added, [this, limit](auto counter, const DocumentAttributeValue& value) { return one(counter, value, limit); });
  }

  Status<AttrsErrorKind> groups(GroupedDocumentAttributeValues* acc, const GroupedDocumentAttributeValues& added) {
    if (added.values) QEL_TRY(one(part(acc, &GroupedDocumentAttributeValues::values), *added.values, kLimitedCounter));
    return map(map_of(acc, &GroupedDocumentAttributeValues::groups), added.groups, kLimitedCounter);
  }

  Status<AttrsErrorKind> payments(PaymentsAttributes* acc, const PaymentsAttributes& added) {
    if (added.cash) QEL_TRY(one(part(acc, &PaymentsAttributes::cash), *added.cash, kLimitedCounter));
    if (added.card) QEL_TRY(groups(part(acc, &PaymentsAttributes::card), *added.card));
    if (added.other) QEL_TRY(groups(part(acc, &PaymentsAttributes::other), *added.other));
    return ok_unit;
  }

  Status<AttrsErrorKind> modifiers(ModifiersAttributes* acc, const ModifiersAttributes& added) {
    QEL_TRY(map(map_of(acc, &ModifiersAttributes::discounts), added.discounts, kUnlimitedCounter));
    return map(map_of(acc, &ModifiersAttributes::markups), added.markups, kUnlimitedCounter);
  }

  // Steps 2 to 8 of a receipt: everything but its count and sum.
  Status<AttrsErrorKind> receipt_parts(DocumentAttributes* acc, const DocumentAttributes& receipt) {
    QEL_TRY(map(&acc->sections, receipt.sections, kUnlimitedCounter));
    if (receipt._3party) QEL_TRY(groups(part(acc, &DocumentAttributes::_3party), *receipt._3party));
    if (receipt.marking) {
      MarkingAttributes* const marking = part(acc, &DocumentAttributes::marking);
      if (receipt.marking->si) QEL_TRY(one(part(marking, &MarkingAttributes::si), *receipt.marking->si, kMarkingCounter));
      if (receipt.marking->ukz)
        QEL_TRY(one(part(marking, &MarkingAttributes::ukz), *receipt.marking->ukz, kMarkingCounter));
    }
    if (receipt.items_modifiers)
      QEL_TRY(modifiers(part(acc, &DocumentAttributes::items_modifiers), *receipt.items_modifiers));
    if (receipt.modifiers) QEL_TRY(modifiers(part(acc, &DocumentAttributes::modifiers), *receipt.modifiers));
    QEL_TRY(map(&acc->taxes, receipt.taxes, kUnlimitedCounter));
    return each_entry(
        &acc->payments, receipt.payments,
        [this](auto entry, const PaymentsAttributes& value) { return payments(entry, value); });
  }
};

// Checks the whole addition of `added` into `acc`, then performs it: `walk`
// is called with a Walk of either pass and a pointer to `acc`.
template <class T, class Added, class WalkParts>
Status<AttrsErrorKind> all_or_nothing(T& acc, const Added& added, WalkParts walk) {
  Notes notes;
  QEL_TRY(walk(Walk<Pass::Check>{&notes}, &acc, added));
  if (notes.commit()) return ok_unit;
  const auto applied = walk(Walk<Pass::Apply>{}, &acc, added);
  assert(applied.ok());
  return applied;
}

struct ReceiptTotals {
  uint32_t count;
  int64_t sum;
};

// The receipt count and sum add as unsigned numbers of their widths; a carry
// out of either is a sum overflow, so a negative sum from the host fails once
// the receipt reaches its magnitude. Two sums that wrap past the largest
// signed value (possible only from a host sum already far above the limit)
// fail the same way rather than turn negative.
Result<ReceiptTotals, AttrsErrorKind> add_receipt_totals(const DocumentAttributes& acc,
                                                         const DocumentAttributes& receipt) {
  uint64_t sum;
  uint32_t count;
  int64_t signed_sum;
  if (__builtin_add_overflow(static_cast<uint64_t>(acc.sum), static_cast<uint64_t>(receipt.sum), &sum) ||
      __builtin_add_overflow(acc.count, receipt.count, &count) ||
      __builtin_add_overflow(acc.sum, receipt.sum, &signed_sum))
    return Err{AttrsErrorKind::Sum};
  const ReceiptTotals totals{count, signed_sum};
  if (totals.sum > kLimitedCounter.sum) return Err{AttrsErrorKind::Sum};
  if (totals.count > kCounterCountLimit) return Err{AttrsErrorKind::Count};
  return totals;
}

}  // namespace

Status<AttrsErrorKind> add_value_groups(GroupedDocumentAttributeValues& acc,
                                        const GroupedDocumentAttributeValues& added) {
  return all_or_nothing(acc, added, [](auto walk, auto a, const auto& b) { return walk.groups(a, b); });
}

Status<AttrsErrorKind> add_grouped_values(PaymentsAttributes& acc, const PaymentsAttributes& added) {
  return all_or_nothing(acc, added, [](auto walk, auto a, const auto& b) { return walk.payments(a, b); });
}

Status<AttrsErrorKind> add_attr_entry(DocumentAttributes& set, const Text& currency,
                                      const PaymentsAttributes& added) {
  return all_or_nothing(set, added, [&currency](auto walk, DocumentAttributes* s, const auto& b) {
    auto it = s->payments.lower_bound(currency);
    return walk.payments(walk.entry(s->payments, it, currency), b);
  });
}

Status<AttrsErrorKind> add_document_attributes(DocumentAttributes& acc, const DocumentAttributes& receipt) {
  QEL_TRY_ASSIGN(const ReceiptTotals totals, add_receipt_totals(acc, receipt));
  QEL_TRY(all_or_nothing(acc, receipt, [](auto walk, auto a, const auto& b) { return walk.receipt_parts(a, b); }));
  acc.count = totals.count;
  acc.sum = totals.sum;
  return ok_unit;
}

}  // namespace qel::core
