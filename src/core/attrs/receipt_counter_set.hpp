// The receipt's counter set: a fresh DocumentAttributes that collects one
// receipt while its items and payments are walked, and is added to the
// shift's counters at the end. The builders below never fail: their additions
// wrap at 64 bits, and every bound is checked once, when the whole set is
// added to the accumulated counters (document_attributes.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/attrs/counter_tally.hpp"
#include "messages/counters.hpp"
#include "messages/items.hpp"

namespace qel::core {

// The entries of a counter map keyed by a number in decimal, found by the
// number. A receipt counts its many lines under a few section codes and VAT
// rates: a number's key text is built and searched for when the number is
// first met, and its entry remembered until a new key moves the entries.
class NumberKeyedEntries {
 public:
  explicit NumberKeyedEntries(messages::NumberKeyedDavMap& map) : map_(map) {}
  NumberKeyedEntries(const NumberKeyedEntries&) = delete;
  NumberKeyedEntries& operator=(const NumberKeyedEntries&) = delete;

  // The entry of `number`, created empty when the map has none. Valid until
  // the next call.
  messages::DocumentAttributeValue& operator[](uint32_t number) {
    Slot& slot = slots_[number % kSlots];
    if (slot.entry == nullptr || slot.number != number) {
      const size_t before = map_.size();
      messages::DocumentAttributeValue& entry = map_[std::to_string(number)];
      if (map_.size() != before) slots_ = {};  // the entries after the new one moved
      slot = {number, &entry};
    }
    return *slot.entry;
  }

 private:
  static constexpr size_t kSlots = 16;
  struct Slot {
    uint32_t number = 0;
    messages::DocumentAttributeValue* entry = nullptr;
  };
  messages::NumberKeyedDavMap& map_;
  std::array<Slot, kSlots> slots_{};
};

// The item modifier groups of a receipt's lines, bound to the set's
// `items_modifiers` when the first line creates it.
class ItemModifierCounters {
 public:
  // The line's discount and markup groups into `mods`, the set's item modifiers.
  void add(messages::ModifiersAttributes& mods, const messages::Modifier* discount,
           const messages::Modifier* markup);
  void finish();

 private:
  std::optional<CounterTally> discounts_;
  std::optional<CounterTally> markups_;
};

// A receipt's counter set with its sections and taxes found by number and its
// item modifier groups tallied. `finish` completes the set once every line is
// counted; until then the item modifier groups may lack entries.
struct ReceiptCounters {
  explicit ReceiptCounters(messages::DocumentAttributes& s) : set(s), sections(s.sections), taxes(s.taxes) {}
  messages::DocumentAttributes& set;
  NumberKeyedEntries sections;
  NumberKeyedEntries taxes;
  ItemModifierCounters item_modifiers;

  void finish() { item_modifiers.finish(); }
};

// The line's section: the `sections` entry keyed by the section code in
// decimal gains (amount, 1, quantity). Nothing when the line has no section.
void add_attr_by_section(ReceiptCounters& counters, const messages::Section* section,
                         int64_t amount, uint32_t quantity);
void add_attr_by_section(messages::DocumentAttributes& set, const messages::Section* section,
                         int64_t amount, uint32_t quantity);

// The line's VAT rate: the `taxes` entry keyed by the rate in decimal gains
// one in its count and the VAT, when given, in its sum. Nothing without a rate.
void add_attr_by_tax_rate(ReceiptCounters& counters, std::optional<uint32_t> rate, std::optional<int64_t> vat);
void add_attr_by_tax_rate(messages::DocumentAttributes& set, std::optional<uint32_t> rate,
                          std::optional<int64_t> vat);

// A receipt for a third party: `values` and the `groups` entry keyed by the
// taxpayer number in decimal each gain (amount, 1). The grouped counter is
// created when absent. Nothing when there is no number.
void add_attr_by_number_key(Box<messages::GroupedDocumentAttributeValues>& grouped,
                            std::optional<uint32_t> number, int64_t amount);

// The line's modifiers: `items_modifiers` is created for every line, and a
// discount or markup that has a group gains (its amount, 1) under that group.
void build_item_attributes(ReceiptCounters& counters, const messages::Modifier* discount,
                           const messages::Modifier* markup);
void build_item_attributes(messages::DocumentAttributes& set, const messages::Modifier* discount,
                           const messages::Modifier* markup);

// A marked line counts once: in `si` when it carries that mark, otherwise in
// `ukz` when it carries that one, with (amount, 1, 1000). `marking` is created
// by the first marked line only.
void add_attr_by_marking(messages::DocumentAttributes& set, bool si, bool ukz, int64_t amount);

// Discount and markup groups, both empty.
[[nodiscard]] messages::ModifiersAttributes new_modifiers_attributes();

}  // namespace qel::core
