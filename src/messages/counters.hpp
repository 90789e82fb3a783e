// The shift counters that travel with every request and come back updated:
// the single counter and its groupings, and the counter sets of receipts, cash
// operations and orders.
#pragma once

#include <cstdint>
#include <optional>

#include "messages/schema.hpp"

namespace qel::messages {

// One running total in three parts. The defaulted comparison covers all three, so two counters
// with equal sums but different counts are unequal.
struct DocumentAttributeValue {
  int64_t sum = 0;       // Money
  int64_t count = 0;
  // A quantity of 1.5 units is held as 1500, which keeps the arithmetic in integers.
  int64_t quantity = 0;  // thousandths
  friend bool operator==(const DocumentAttributeValue&, const DocumentAttributeValue&) = default;
};

// Counters keyed by a group: a receipt touches one, held inline.
using DavMap = Map<Text, DocumentAttributeValue, 1>;
// Counters keyed by a section code or a VAT rate in decimal: a receipt
// touches several, held out of line (in a room of the request's arena or on
// the heap), which keeps a counter set small however little it holds.
using NumberKeyedDavMap = Map<Text, DocumentAttributeValue, 0>;

// A total beside its breakdown by key. The struct only holds the two: nothing here derives values
// from groups, so code that changes one has to keep the other in step.
struct GroupedDocumentAttributeValues {
  std::optional<DocumentAttributeValue> values;
  DavMap groups;
  friend bool operator==(const GroupedDocumentAttributeValues&,
                         const GroupedDocumentAttributeValues&) = default;
};

// Discounts and markups are kept in separate maps, so the same key may occur in both without the
// amounts mixing.
struct ModifiersAttributes {
  DavMap discounts;
  DavMap markups;
  friend bool operator==(const ModifiersAttributes&, const ModifiersAttributes&) = default;
};

struct MarkingAttributes {
  std::optional<DocumentAttributeValue> si;
  std::optional<DocumentAttributeValue> ukz;
  friend bool operator==(const MarkingAttributes&, const MarkingAttributes&) = default;
};

// The card and other groupings are boxed: a payments map may hold many
// currencies, each costing no more than it carries.
struct PaymentsAttributes {
  std::optional<DocumentAttributeValue> cash;
  Box<GroupedDocumentAttributeValues> card;
  Box<GroupedDocumentAttributeValues> other;
  friend bool operator==(const PaymentsAttributes&, const PaymentsAttributes&) = default;
};

// Keyed by currency code: a receipt is paid in one currency.
using PaymentsMap = Map<Text, PaymentsAttributes, 1>;

// A counter set is a few words: its parts that many receipts lack are boxed,
// and its maps hold at most one entry inline, so that an empty set costs
// little wherever it occurs (the report carries three per currency).
struct DocumentAttributes {
  uint32_t count = 0;
  int64_t sum = 0;
  NumberKeyedDavMap sections;
  Box<GroupedDocumentAttributeValues> _3party;
  Box<MarkingAttributes> marking;
  NumberKeyedDavMap taxes;
  Box<ModifiersAttributes> modifiers;
  Box<ModifiersAttributes> items_modifiers;
  PaymentsMap payments;
  friend bool operator==(const DocumentAttributes&, const DocumentAttributes&) = default;
};

// Serves as the counters of both CashRequest and CashResponse, so a change here reaches the
// messages of all three cash operations.
struct CashInOutAttributes {
  std::optional<DocumentAttributeValue> cash;
  friend bool operator==(const CashInOutAttributes&, const CashInOutAttributes&) = default;
};

// Five separate counters, each optional by itself: the presence of one says nothing about the
// others.
struct OrdersAttributes {
  std::optional<DocumentAttributeValue> opened;
  std::optional<DocumentAttributeValue> canceled;
  std::optional<DocumentAttributeValue> closed;
  std::optional<DocumentAttributeValue> corrected;
  std::optional<DocumentAttributeValue> moved;
  friend bool operator==(const OrdersAttributes&, const OrdersAttributes&) = default;
};

// A Schema pairs a number and a name with a member pointer. Whether the member is a scalar, an
// optional or a map follows from the pointer's type, so it is not spelled out here. A member added
// to the struct also needs its entry in the tuple.
template <>
struct Schema<DocumentAttributeValue> {
  static constexpr std::string_view name = "DocumentAttributeValue";
  static constexpr auto fields = std::make_tuple(
      field<1>("sum", &DocumentAttributeValue::sum), field<2>("count", &DocumentAttributeValue::count),
      field<3>("quantity", &DocumentAttributeValue::quantity));
};

template <>
struct Schema<GroupedDocumentAttributeValues> {
  static constexpr std::string_view name = "GroupedDocumentAttributeValues";
  static constexpr auto fields =
      std::make_tuple(field<1>("values", &GroupedDocumentAttributeValues::values),
                      field<2>("groups", &GroupedDocumentAttributeValues::groups));
};

template <>
struct Schema<ModifiersAttributes> {
  static constexpr std::string_view name = "ModifiersAttributes";
  static constexpr auto fields = std::make_tuple(field<1>("discounts", &ModifiersAttributes::discounts),
                                                 field<2>("markups", &ModifiersAttributes::markups));
};

template <>
struct Schema<MarkingAttributes> {
  static constexpr std::string_view name = "MarkingAttributes";
  static constexpr auto fields =
      std::make_tuple(field<1>("si", &MarkingAttributes::si), field<2>("ukz", &MarkingAttributes::ukz));
};

template <>
struct Schema<PaymentsAttributes> {
  static constexpr std::string_view name = "PaymentsAttributes";
  static constexpr auto fields = std::make_tuple(field<1>("cash", &PaymentsAttributes::cash),
                                                 field<2>("card", &PaymentsAttributes::card),
                                                 field<3>("other", &PaymentsAttributes::other));
};

// The numbers are not positions: they jump from 2 to 10 and from 12 to 50. Since these counters go
// out to the host and return with later requests, existing numbers must stay as they are and a new
// member needs an unused one. The modifiers and items_modifiers members have one type, so swapping
// their pointers would still compile.
template <>
struct Schema<DocumentAttributes> {
  static constexpr std::string_view name = "DocumentAttributes";
  static constexpr auto fields = std::make_tuple(
      field<1>("count", &DocumentAttributes::count), field<2>("sum", &DocumentAttributes::sum),
      field<10>("sections", &DocumentAttributes::sections),
      field<11>("_3party", &DocumentAttributes::_3party),
      field<12>("marking", &DocumentAttributes::marking),
      field<50>("taxes", &DocumentAttributes::taxes),
      field<100>("modifiers", &DocumentAttributes::modifiers),
      field<101>("items_modifiers", &DocumentAttributes::items_modifiers),
      field<200>("payments", &DocumentAttributes::payments));
};

template <>
struct Schema<CashInOutAttributes> {
  static constexpr std::string_view name = "CashInOutAttributes";
  static constexpr auto fields = std::make_tuple(field<1>("cash", &CashInOutAttributes::cash));
};

// All five members share one type, so the compiler cannot notice a number paired with the wrong
// counter.
template <>
struct Schema<OrdersAttributes> {
  static constexpr std::string_view name = "OrdersAttributes";
  static constexpr auto fields = std::make_tuple(
      field<1>("opened", &OrdersAttributes::opened), field<2>("canceled", &OrdersAttributes::canceled),
      field<3>("closed", &OrdersAttributes::closed), field<4>("corrected", &OrdersAttributes::corrected),
      field<5>("moved", &OrdersAttributes::moved));
};

}  // namespace qel::messages
