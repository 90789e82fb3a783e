// Lines and means of payment of receipts and orders: Item with its section,
// code, modifiers and computed values, and Payment.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "messages/schema.hpp"

namespace qel::messages {

// The code is a plain value with default 0, while the name may be absent; truncate_item_strings
// cuts the name only when it is present.
struct Section {
  uint32_t code = 0;
  std::optional<Text> name;
  friend bool operator==(const Section&, const Section&) = default;
};

// One scanned code: no variant, or one of scan1..scan4 (indices 1..4).
struct Scan {
  // The four Text alternatives are the same type, so access by type does not compile; use the
  // index, as in std::get<2> or emplace<2> for scan2. The monostate at index 0 is the default and
  // means that nothing was set.
  std::variant<std::monostate, Text, Text, Text, Text> scan;
  friend bool operator==(const Scan&, const Scan&) = default;
};

// A scan list holds one or two codes, seldom sent.
using Scans = List<Scan, 0>;

// Wraps the list in a message of its own, which lets it stand as a single alternative of ItemCode.
struct ScanList {
  Scans scans;
  friend bool operator==(const ScanList&, const ScanList&) = default;
};

// The code of the goods: no variant, one of code1..code4 (indices 1..4) or a
// scan list (index 5).
struct ItemCode {
  // Only ScanList can be picked by type; the four Text alternatives need their index, because it
  // alone tells code1 from code4.
  std::variant<std::monostate, Text, Text, Text, Text, ScanList> item_code;
  friend bool operator==(const ItemCode&, const ItemCode&) = default;
};

// Used for both discount and markup. The struct carries no mark of which one it is: that follows
// from the Item member holding it.
struct Modifier {
  std::optional<Text> group;
  std::optional<Text> name;
  int64_t modifier = 0;  // Money
  friend bool operator==(const Modifier&, const Modifier&) = default;
};

// Holds amounts for one line, kept apart from the values the line states itself.
struct ItemCalculations {
  int64_t sum = 0;
  int64_t discount = 0;
  int64_t markup = 0;
  // Optional, so that a tax of 0 can be told from no tax value at all.
  std::optional<int64_t> tax1;
  bool has_marking = false;
  friend bool operator==(const ItemCalculations&, const ItemCalculations&) = default;
};

// A receipt may carry many lines: their optional parts are boxed, so that a
// line costs little for what it lacks.
struct Item {
  Text name;
  int64_t price = 0;      // Money
  uint32_t quantity = 0;  // thousandths
  Box<Section> section;
  Box<ItemCode> code;
  std::optional<uint32_t> tax_rate;
  Box<Modifier> discount;
  Box<Modifier> markup;
  Box<Text> id;
  std::optional<ItemCalculations> calculations;
  friend bool operator==(const Item&, const Item&) = default;
};

// One means of payment. The type is a plain integer, so the struct can also hold numbers outside
// the three listed, and code that branches on it needs a case for them.
struct Payment {
  uint32_t type_id = 0;  // 0 cash, 1 card, 2 other
  int64_t sum = 0;
  std::optional<Text> group;
  std::optional<Text> name;
  std::optional<Text> currency;
  friend bool operator==(const Payment&, const Payment&) = default;
};

// The lines of a receipt or order: many and large, on the heap. The means of
// payment: one or two.
using ItemList = List<Item, 0>;
using PaymentList = List<Payment, 2>;

template <>
struct Schema<Section> {
  static constexpr std::string_view name = "Section";
  static constexpr auto fields =
      std::make_tuple(field<1>("code", &Section::code), field<2>("name", &Section::name));
};

// The four entries share one member pointer and differ only in their numbers. Field number and
// variant index coincide because monostate occupies index 0, which leaves 1 to 4 for the texts.
template <>
struct Schema<Scan> {
  static constexpr std::string_view name = "Scan";
  static constexpr auto fields =
      std::make_tuple(oneof<1, 1>("scan", &Scan::scan), oneof<2, 2>("scan", &Scan::scan),
                      oneof<3, 3>("scan", &Scan::scan), oneof<4, 4>("scan", &Scan::scan));
};

template <>
struct Schema<ScanList> {
  static constexpr std::string_view name = "ScanList";
  static constexpr auto fields = std::make_tuple(field<1>("scans", &ScanList::scans));
};

// Entry 5 leads to the ScanList alternative, the others to texts. Reordering the variant in
// ItemCode would break this pairing, and among the texts the compiler would not notice.
template <>
struct Schema<ItemCode> {
  static constexpr std::string_view name = "ItemCode";
  static constexpr auto fields = std::make_tuple(
      oneof<1, 1>("item_code", &ItemCode::item_code), oneof<2, 2>("item_code", &ItemCode::item_code),
      oneof<3, 3>("item_code", &ItemCode::item_code), oneof<4, 4>("item_code", &ItemCode::item_code),
      oneof<5, 5>("item_code", &ItemCode::item_code));
};

// Here group comes before name, as numbers 1 and 2; in Payment the same pair has numbers 3 and 4.
template <>
struct Schema<Modifier> {
  static constexpr std::string_view name = "Modifier";
  static constexpr auto fields = std::make_tuple(field<1>("group", &Modifier::group),
                                                 field<2>("name", &Modifier::name),
                                                 field<3>("modifier", &Modifier::modifier));
};

template <>
struct Schema<ItemCalculations> {
  static constexpr std::string_view name = "ItemCalculations";
  static constexpr auto fields = std::make_tuple(
      field<1>("sum", &ItemCalculations::sum), field<2>("discount", &ItemCalculations::discount),
      field<3>("markup", &ItemCalculations::markup), field<4>("tax1", &ItemCalculations::tax1),
      field<5>("has_marking", &ItemCalculations::has_marking));
};

// The numbers leave gaps between groups of members, so a new member can take a free one without
// renumbering. Discount and markup have the same type, so exchanging their pointers would compile
// and silently trade numbers 40 and 41.
template <>
struct Schema<Item> {
  static constexpr std::string_view name = "Item";
  static constexpr auto fields = std::make_tuple(
      field<1>("name", &Item::name), field<2>("price", &Item::price),
      field<3>("quantity", &Item::quantity), field<10>("section", &Item::section),
      field<20>("code", &Item::code), field<30>("tax_rate", &Item::tax_rate),
      field<40>("discount", &Item::discount), field<41>("markup", &Item::markup),
      field<90>("id", &Item::id), field<100>("calculations", &Item::calculations));
};

// The three optional texts also share one type, so only the pairing written here keeps group, name
// and currency apart.
template <>
struct Schema<Payment> {
  static constexpr std::string_view name = "Payment";
  static constexpr auto fields = std::make_tuple(
      field<1>("type_id", &Payment::type_id), field<2>("sum", &Payment::sum),
      field<3>("group", &Payment::group), field<4>("name", &Payment::name),
      field<5>("currency", &Payment::currency));
};

}  // namespace qel::messages
