/*
 * Each builder turns one line or receipt into an addition to a DocumentAttributes, creating
 * missing entries on the way. The ReceiptCounters overloads share remembered section and tax
 * entries and the modifier tallies across lines, while the plain-set overloads build those helpers
 * for a single call. Item modifiers pass through tallies, so finish() must follow the last line;
 * the other builders write straight into the set.
 */
#include "core/attrs/receipt_counter_set.hpp"

#include <string>

namespace qel::core {

using messages::DocumentAttributeValue;

namespace {

// Two's complement addition: the builders only collect, they never refuse.
void count_into(DocumentAttributeValue& counter, int64_t sum, int64_t quantity) {
  wrapping_add_into(counter, {sum, 1, quantity});
}

messages::ModifiersAttributes& item_modifiers_of(messages::DocumentAttributes& set) {
  return set.items_modifiers ? *set.items_modifiers : set.items_modifiers.emplace(new_modifiers_attributes());
}

void count_section(NumberKeyedEntries& sections, const messages::Section* section,
                   int64_t amount, uint32_t quantity) {
  if (!section) return;
  count_into(sections[section->code], amount, quantity);
}

void count_tax(NumberKeyedEntries& taxes, std::optional<uint32_t> rate, std::optional<int64_t> vat) {
  if (!rate) return;
  // Rate 0 is still a rate: it counts under key "0". An absent VAT raises the count with a sum of
  // 0.
  count_into(taxes[*rate], vat.value_or(0), 0);
}

}  // namespace

void add_attr_by_section(ReceiptCounters& counters, const messages::Section* section,
                         int64_t amount, uint32_t quantity) {
  count_section(counters.sections, section, amount, quantity);
}

void add_attr_by_section(messages::DocumentAttributes& set, const messages::Section* section,
                         int64_t amount, uint32_t quantity) {
  NumberKeyedEntries sections(set.sections);
  count_section(sections, section, amount, quantity);
}

void add_attr_by_tax_rate(ReceiptCounters& counters, std::optional<uint32_t> rate, std::optional<int64_t> vat) {
  count_tax(counters.taxes, rate, vat);
}

void add_attr_by_tax_rate(messages::DocumentAttributes& set, std::optional<uint32_t> rate,
                          std::optional<int64_t> vat) {
  NumberKeyedEntries taxes(set.taxes);
  count_tax(taxes, rate, vat);
}

void add_attr_by_number_key(Box<messages::GroupedDocumentAttributeValues>& grouped,
                            std::optional<uint32_t> number, int64_t amount) {
  if (!number) return;
  // Runs after the number check, so a receipt without a number leaves `grouped` absent.
  if (!grouped) grouped.emplace();
  count_into(grouped->values ? *grouped->values : grouped->values.emplace(), amount, 0);
  count_into(grouped->groups[std::to_string(*number)], amount, 0);
}

void ItemModifierCounters::add(messages::ModifiersAttributes& mods, const messages::Modifier* discount,
                               const messages::Modifier* markup) {
  // The tallies take their maps from the first call only, so every later call must pass the same
  // `mods`.
  if (!discounts_) discounts_.emplace(mods.discounts);
  if (!markups_) markups_.emplace(mods.markups);
  // A discount without a group is counted nowhere.
  if (discount && discount->group) discounts_->add(*discount->group, {discount->modifier, 1, 0});
  if (markup && markup->group) markups_->add(*markup->group, {markup->modifier, 1, 0});
}

void ItemModifierCounters::finish() {
  if (discounts_) discounts_->finish();
  if (markups_) markups_->finish();
}

void build_item_attributes(ReceiptCounters& counters, const messages::Modifier* discount,
                           const messages::Modifier* markup) {
  counters.item_modifiers.add(item_modifiers_of(counters.set), discount, markup);
}

void build_item_attributes(messages::DocumentAttributes& set, const messages::Modifier* discount,
                           const messages::Modifier* markup) {
  ReceiptCounters counters(set);
  build_item_attributes(counters, discount, markup);
  // The tallies die with the local `counters`, so they are finished before returning.
  counters.finish();
}

void add_attr_by_marking(messages::DocumentAttributes& set, bool si, bool ukz, int64_t amount) {
  if (!si && !ukz) return;
  messages::MarkingAttributes& marking = set.marking ? *set.marking : set.marking.emplace();
  // `si` wins when both marks are set: amount 700 then adds (700, 1, 1000) to `si`, and `ukz` is
  // neither changed nor created.
  std::optional<DocumentAttributeValue>& counter = si ? marking.si : marking.ukz;
  count_into(counter ? *counter : counter.emplace(), amount, 1000);
}

messages::ModifiersAttributes new_modifiers_attributes() { return {}; }

}  // namespace qel::core
