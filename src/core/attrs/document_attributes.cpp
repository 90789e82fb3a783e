#include "core/attrs/document_attributes.hpp"

#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "core/attrs/counter_limits.hpp"

namespace qel::core {

using messages::AttrsErrorKind;
using messages::DavMap;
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
// nothing. When every counter, entry and part it met already exists, the new
// values it noted are simply stored. Otherwise an apply pass, which can no
// longer fail, walks again, creating what is missing and storing the values.
// Each counter is reached once per walk, so checking them one by one is the
// same as checking them all after the addition.
enum class Pass { Check, Apply };

// The accumulated side of a walk: read-only and possibly null when checking,
// writable and never null when applying.
template <Pass P, class T>
using Acc = std::conditional_t<P == Pass::Check, const T*, T*>;

// The new values the check pass found for counters that already exist.
class PendingWrites {
 public:
  void record(const DocumentAttributeValue* target, const DocumentAttributeValue& value) {
    if (size_ == kCapacity) complete_ = false;
    if (!complete_) return;
    writes_[size_++] = {target, value.sum, value.count, value.quantity};
  }
  // Something to be created was met: the apply pass must run.
  void incomplete() { complete_ = false; }
  [[nodiscard]] bool complete() const { return complete_; }

  // The targets are counters of the accumulated set that the check pass viewed
  // read-only; the set itself is writable.
  void commit() const {
    for (std::size_t i = 0; i < size_; ++i)
      *const_cast<DocumentAttributeValue*>(writes_[i].target) = {writes_[i].sum, writes_[i].count,
                                                                 writes_[i].quantity};
  }

 private:
  // Enough for the counters of a large receipt; a bigger one takes the apply pass.
  static constexpr std::size_t kCapacity = 128;
  struct Write {  // no initializers: the array stays unwritten until used
    const DocumentAttributeValue* target;
    int64_t sum, count, quantity;
  };
  std::array<Write, kCapacity> writes_;
  std::size_t size_ = 0;
  bool complete_ = true;
};

template <Pass P>
struct Walk {
  PendingWrites* pending = nullptr;  // the check pass's notes

  // The optional part `member` of `parent`: when checking, the part if both
  // are present, else null; when applying, the part, created empty if absent.
  template <class Parent, class T>
  Acc<P, T> part(Acc<P, Parent> parent, std::optional<T> Parent::*member) {
    if constexpr (P == Pass::Check) {
      if (parent && parent->*member) return &*(parent->*member);
      pending->incomplete();
      return nullptr;
    } else {
      std::optional<T>& slot = parent->*member;
      return slot ? &*slot : &slot.emplace();
    }
  }

  // The map `member` of `parent`, null when checking an absent parent.
  template <class Parent, class M>
  Acc<P, M> map_of(Acc<P, Parent> parent, M Parent::*member) {
    return parent ? &(parent->*member) : nullptr;
  }

  // The entry of `key`: when checking, the entry or null; when applying, the
  // entry, created as a default value when missing (the key copied only then).
  template <class V>
  Acc<P, V> entry(Acc<P, std::map<std::string, V>> map, const std::string& key) {
    if constexpr (P == Pass::Check) {
      if (map) {
        const auto it = map->find(key);
        if (it != map->end()) return &it->second;
      }
      pending->incomplete();
      return nullptr;
    } else {
      return &map->try_emplace(key).first->second;
    }
  }

  // Visits each entry of `added`, in key order, with its accumulated
  // counterpart as `entry` gives it. Both maps are sorted alike, so the
  // accumulated map is walked alongside instead of searched for every key,
  // unless it is so much larger that searching is cheaper.
  template <class V, class Visit>
  Status<AttrsErrorKind> each_entry(Acc<P, std::map<std::string, V>> acc, const std::map<std::string, V>& added,
                                    Visit visit) {
    if (!acc || acc->size() / 8 > added.size()) {
      for (const auto& [key, value] : added) QEL_TRY(visit(entry<V>(acc, key), value));
      return ok_unit;
    }
    auto it = acc->begin();
    for (const auto& [key, value] : added) {
      int order = 1;
      while (it != acc->end() && (order = it->first.compare(key)) < 0) ++it;
      const bool found = it != acc->end() && order == 0;
      if constexpr (P == Pass::Check) {
        if (!found) pending->incomplete();
        QEL_TRY(visit(found ? &it->second : nullptr, value));
      } else {
        if (!found) it = acc->try_emplace(it, key);
        QEL_TRY(visit(&it->second, value));
      }
    }
    return ok_unit;
  }

  Status<AttrsErrorKind> one(Acc<P, DocumentAttributeValue> acc, const DocumentAttributeValue& added,
                             CounterLimit limit) {
    QEL_TRY_ASSIGN(const DocumentAttributeValue sum, add_counter(acc ? *acc : DocumentAttributeValue{}, added, limit));
    if constexpr (P == Pass::Check) {
      pending->record(acc, sum);
    } else {
      *acc = sum;
    }
    return ok_unit;
  }

  Status<AttrsErrorKind> map(Acc<P, DavMap> acc, const DavMap& added, CounterLimit limit) {
    return each_entry<DocumentAttributeValue>(
        acc, added, [this, limit](auto counter, const DocumentAttributeValue& value) { return one(counter, value, limit); });
  }

  Status<AttrsErrorKind> groups(Acc<P, GroupedDocumentAttributeValues> acc, const GroupedDocumentAttributeValues& added) {
    if (added.values)
      QEL_TRY(one(part<GroupedDocumentAttributeValues>(acc, &GroupedDocumentAttributeValues::values), *added.values,
                  kLimitedCounter));
    return map(map_of<GroupedDocumentAttributeValues>(acc, &GroupedDocumentAttributeValues::groups), added.groups,
               kLimitedCounter);
  }

  Status<AttrsErrorKind> payments(Acc<P, PaymentsAttributes> acc, const PaymentsAttributes& added) {
    if (added.cash) QEL_TRY(one(part<PaymentsAttributes>(acc, &PaymentsAttributes::cash), *added.cash, kLimitedCounter));
    if (added.card) QEL_TRY(groups(part<PaymentsAttributes>(acc, &PaymentsAttributes::card), *added.card));
    if (added.other) QEL_TRY(groups(part<PaymentsAttributes>(acc, &PaymentsAttributes::other), *added.other));
    return ok_unit;
  }

  Status<AttrsErrorKind> modifiers(Acc<P, ModifiersAttributes> acc, const ModifiersAttributes& added) {
    QEL_TRY(map(map_of<ModifiersAttributes>(acc, &ModifiersAttributes::discounts), added.discounts, kUnlimitedCounter));
    return map(map_of<ModifiersAttributes>(acc, &ModifiersAttributes::markups), added.markups, kUnlimitedCounter);
  }

  // Steps 2 to 8 of a receipt: everything but its count and sum.
  Status<AttrsErrorKind> receipt_parts(Acc<P, DocumentAttributes> acc, const DocumentAttributes& receipt) {
    QEL_TRY(map(&acc->sections, receipt.sections, kUnlimitedCounter));
    if (receipt._3party) QEL_TRY(groups(part<DocumentAttributes>(acc, &DocumentAttributes::_3party), *receipt._3party));
    if (receipt.marking) {
      const auto marking = part<DocumentAttributes>(acc, &DocumentAttributes::marking);
      if (receipt.marking->si)
        QEL_TRY(one(part<MarkingAttributes>(marking, &MarkingAttributes::si), *receipt.marking->si, kMarkingCounter));
      if (receipt.marking->ukz)
        QEL_TRY(one(part<MarkingAttributes>(marking, &MarkingAttributes::ukz), *receipt.marking->ukz, kMarkingCounter));
    }
    if (receipt.items_modifiers)
      QEL_TRY(modifiers(part<DocumentAttributes>(acc, &DocumentAttributes::items_modifiers), *receipt.items_modifiers));
    if (receipt.modifiers)
      QEL_TRY(modifiers(part<DocumentAttributes>(acc, &DocumentAttributes::modifiers), *receipt.modifiers));
    QEL_TRY(map(&acc->taxes, receipt.taxes, kUnlimitedCounter));
    return each_entry<PaymentsAttributes>(
        &acc->payments, receipt.payments,
        [this](auto entry, const PaymentsAttributes& value) { return payments(entry, value); });
  }
};

// Checks the whole addition of `added` into `acc`, then performs it: `walk`
// is called with a Walk of either pass, `acc` seen through its pointer type.
template <class T, class Added, class WalkParts>
Status<AttrsErrorKind> all_or_nothing(T& acc, const Added& added, WalkParts walk) {
  PendingWrites pending;
  QEL_TRY(walk(Walk<Pass::Check>{&pending}, &std::as_const(acc), added));
  if (pending.complete()) {
    pending.commit();
    return ok_unit;
  }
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

Status<AttrsErrorKind> add_attr_entry(DocumentAttributes& set, std::string_view currency,
                                      const PaymentsAttributes& added) {
  const std::string key(currency);
  return all_or_nothing(set, added, [&key](auto walk, auto s, const auto& b) {
    return walk.payments(walk.template entry<PaymentsAttributes>(&s->payments, key), b);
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
