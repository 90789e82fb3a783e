#include "core/attrs/document_attributes.hpp"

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
using messages::ModifiersAttributes;
using messages::PaymentsAttributes;

namespace {

// Every addition walks the added counters twice instead of copying the
// accumulated ones: the check pass computes each new counter against the
// accumulated one (a missing one reads as zeros) and stops at the first
// failure having changed nothing; the apply pass, which can then no longer
// fail, creates the missing parts and stores the new values. Each counter is
// reached once per walk, so checking them one by one is the same as checking
// them all after the addition.
enum class Pass { Check, Apply };

// The accumulated side of a walk: read-only and possibly null when checking,
// writable and never null when applying.
template <Pass P, class T>
using Acc = std::conditional_t<P == Pass::Check, const T*, T*>;

// The optional part `member` of `parent`: when checking, the part if both are
// present, else null; when applying, the part, created empty when absent.
template <Pass P, class Parent, class T>
Acc<P, T> part(Acc<P, Parent> parent, std::optional<T> Parent::*member) {
  if constexpr (P == Pass::Check) {
    return parent && parent->*member ? &*(parent->*member) : nullptr;
  } else {
    std::optional<T>& slot = parent->*member;
    return slot ? &*slot : &slot.emplace();
  }
}

// The map `member` of `parent`, null when checking an absent parent.
template <Pass P, class Parent, class M>
Acc<P, M> map_of(Acc<P, Parent> parent, M Parent::*member) {
  if constexpr (P == Pass::Check) {
    return parent ? &(parent->*member) : nullptr;
  } else {
    return &(parent->*member);
  }
}

// The entry of `key`: in a read-only map (checking) the entry or null; in a
// writable one (applying) the entry, created as a default value when missing,
// the key being copied only then.
template <class Map>
auto entry(Map* map, const std::string& key) {
  if constexpr (std::is_const_v<Map>) {
    using Value = const typename Map::mapped_type;
    if (!map) return static_cast<Value*>(nullptr);
    const auto it = map->find(key);
    return it == map->end() ? static_cast<Value*>(nullptr) : &it->second;
  } else {
    return &map->try_emplace(key).first->second;
  }
}

// Visits each entry of `added`, in key order, with its accumulated
// counterpart as `entry` gives it. Both maps are sorted alike, so the
// accumulated map is walked alongside instead of searched for every key,
// unless it is so much larger that searching is cheaper.
template <class Map, class Added, class Visit>
Status<AttrsErrorKind> each_entry(Map* acc, const Added& added, Visit visit) {
  if (!acc || acc->size() / 8 > added.size()) {
    for (const auto& [key, value] : added) QEL_TRY(visit(entry(acc, key), value));
    return ok_unit;
  }
  auto it = acc->begin();
  for (const auto& [key, value] : added) {
    int order = 1;
    while (it != acc->end() && (order = it->first.compare(key)) < 0) ++it;
    const bool found = it != acc->end() && order == 0;
    if constexpr (std::is_const_v<Map>) {
      QEL_TRY(visit(found ? &it->second : nullptr, value));
    } else {
      if (!found) it = acc->try_emplace(it, key);
      QEL_TRY(visit(&it->second, value));
    }
  }
  return ok_unit;
}

template <Pass P>
Status<AttrsErrorKind> add_one(Acc<P, DocumentAttributeValue> acc, const DocumentAttributeValue& added,
                               CounterLimit limit) {
  QEL_TRY_ASSIGN(const DocumentAttributeValue sum, add_counter(acc ? *acc : DocumentAttributeValue{}, added, limit));
  if constexpr (P == Pass::Apply) *acc = sum;
  return ok_unit;
}

template <Pass P>
Status<AttrsErrorKind> add_map(Acc<P, DavMap> acc, const DavMap& added, CounterLimit limit) {
  return each_entry(acc, added, [limit](auto counter, const DocumentAttributeValue& value) {
    return add_one<P>(counter, value, limit);
  });
}

template <Pass P>
Status<AttrsErrorKind> add_groups(Acc<P, GroupedDocumentAttributeValues> acc,
                                  const GroupedDocumentAttributeValues& added) {
  if (added.values)
    QEL_TRY(add_one<P>(part<P>(acc, &GroupedDocumentAttributeValues::values), *added.values, kLimitedCounter));
  return add_map<P>(map_of<P>(acc, &GroupedDocumentAttributeValues::groups), added.groups, kLimitedCounter);
}

template <Pass P>
Status<AttrsErrorKind> add_payments(Acc<P, PaymentsAttributes> acc, const PaymentsAttributes& added) {
  if (added.cash) QEL_TRY(add_one<P>(part<P>(acc, &PaymentsAttributes::cash), *added.cash, kLimitedCounter));
  if (added.card) QEL_TRY(add_groups<P>(part<P>(acc, &PaymentsAttributes::card), *added.card));
  if (added.other) QEL_TRY(add_groups<P>(part<P>(acc, &PaymentsAttributes::other), *added.other));
  return ok_unit;
}

template <Pass P>
Status<AttrsErrorKind> add_modifiers(Acc<P, ModifiersAttributes> acc, const ModifiersAttributes& added) {
  QEL_TRY(add_map<P>(map_of<P>(acc, &ModifiersAttributes::discounts), added.discounts, kUnlimitedCounter));
  return add_map<P>(map_of<P>(acc, &ModifiersAttributes::markups), added.markups, kUnlimitedCounter);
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
  if (totals.sum > kCounterSumLimit) return Err{AttrsErrorKind::Sum};
  if (totals.count > kCounterCountLimit) return Err{AttrsErrorKind::Count};
  return totals;
}

template <Pass P>
Status<AttrsErrorKind> add_receipt(Acc<P, DocumentAttributes> acc, const DocumentAttributes& receipt) {
  QEL_TRY_ASSIGN(const ReceiptTotals totals, add_receipt_totals(*acc, receipt));
  if constexpr (P == Pass::Apply) {
    acc->count = totals.count;
    acc->sum = totals.sum;
  }
  QEL_TRY(add_map<P>(&acc->sections, receipt.sections, kUnlimitedCounter));
  if (receipt._3party) QEL_TRY(add_groups<P>(part<P>(acc, &DocumentAttributes::_3party), *receipt._3party));
  if (receipt.marking) {
    const auto marking = part<P>(acc, &DocumentAttributes::marking);
    if (receipt.marking->si)
      QEL_TRY(add_one<P>(part<P>(marking, &messages::MarkingAttributes::si), *receipt.marking->si,
                         kMarkingCounter));
    if (receipt.marking->ukz)
      QEL_TRY(add_one<P>(part<P>(marking, &messages::MarkingAttributes::ukz), *receipt.marking->ukz,
                         kMarkingCounter));
  }
  if (receipt.items_modifiers)
    QEL_TRY(add_modifiers<P>(part<P>(acc, &DocumentAttributes::items_modifiers), *receipt.items_modifiers));
  if (receipt.modifiers)
    QEL_TRY(add_modifiers<P>(part<P>(acc, &DocumentAttributes::modifiers), *receipt.modifiers));
  QEL_TRY(add_map<P>(&acc->taxes, receipt.taxes, kUnlimitedCounter));
  return each_entry(&acc->payments, receipt.payments, [](auto payments, const PaymentsAttributes& value) {
    return add_payments<P>(payments, value);
  });
}

// Checks the whole addition, then performs it.
template <class T, class Walk>
Status<AttrsErrorKind> all_or_nothing(T& acc, const T& added, Walk walk) {
  QEL_TRY(walk(std::integral_constant<Pass, Pass::Check>{}, static_cast<const T*>(&acc), added));
  const auto applied = walk(std::integral_constant<Pass, Pass::Apply>{}, &acc, added);
  assert(applied.ok());
  return applied;
}

}  // namespace

Status<AttrsErrorKind> add_value_groups(GroupedDocumentAttributeValues& acc,
                                        const GroupedDocumentAttributeValues& added) {
  return all_or_nothing(acc, added, [](auto pass, auto a, const auto& b) { return add_groups<decltype(pass)::value>(a, b); });
}

Status<AttrsErrorKind> add_grouped_values(PaymentsAttributes& acc, const PaymentsAttributes& added) {
  return all_or_nothing(acc, added, [](auto pass, auto a, const auto& b) { return add_payments<decltype(pass)::value>(a, b); });
}

Status<AttrsErrorKind> add_attr_entry(DocumentAttributes& set, std::string_view currency,
                                      const PaymentsAttributes& added) {
  const std::string key(currency);
  QEL_TRY(add_payments<Pass::Check>(entry(&std::as_const(set.payments), key), added));
  const auto applied = add_payments<Pass::Apply>(entry(&set.payments, key), added);
  assert(applied.ok());
  return applied;
}

Status<AttrsErrorKind> add_document_attributes(DocumentAttributes& acc, const DocumentAttributes& receipt) {
  return all_or_nothing(acc, receipt, [](auto pass, auto a, const auto& b) { return add_receipt<decltype(pass)::value>(a, b); });
}

}  // namespace qel::core
