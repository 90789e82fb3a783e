#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/attrs/document_attributes.hpp"
#include "core/attrs/receipt_counter_set.hpp"

namespace qel::core {
namespace {

using messages::DocumentAttributes;
using messages::DocumentAttributeValue;
using messages::GroupedDocumentAttributeValues;
using messages::Modifier;
using messages::Section;

DocumentAttributes receipt(int64_t total) {
  DocumentAttributes d;
  d.count = 1;
  d.sum = total;
  return d;
}

Modifier modifier(std::optional<std::string> group, int64_t amount) { return {std::move(group), "name", amount}; }

// The builders take a line's optional parts by address, null when absent; a
// temporary lives through the call that it is passed to.
template <class T>
const T* p(const T& v) {
  return &v;
}

TEST(ReceiptCounterSet, BuildersFillOneReceipt) {
  DocumentAttributes set = receipt(2750);

  // Line 1: section 7, rate 20, discount of group "d", marked for si and ukz.
  add_attr_by_section(set, p(Section{7, "Food"}), 1000, 1000);
  add_attr_by_tax_rate(set, 20, 167);
  build_item_attributes(set, p(modifier("d", 200)), nullptr);
  add_attr_by_marking(set, true, true, 1000);
  // Line 2: the same section and group, rate 0, a markup without a group.
  add_attr_by_section(set, p(Section{7, std::nullopt}), 1500, 2500);
  add_attr_by_tax_rate(set, 0, std::nullopt);
  build_item_attributes(set, p(modifier("d", 50)), p(modifier(std::nullopt, 30)));
  add_attr_by_marking(set, false, true, 1500);
  // Line 3: section 255, no rate, no modifiers, not marked.
  add_attr_by_section(set, p(Section{255, std::nullopt}), 250, 1000);
  add_attr_by_tax_rate(set, std::nullopt, 99);
  build_item_attributes(set, nullptr, p(modifier("m", 10)));
  add_attr_by_marking(set, false, false, 250);
  // Line 4: no section.
  add_attr_by_section(set, nullptr, 1, 1000);
  // The receipt for a third party.
  add_attr_by_number_key(set._3party, 123'456'789, 2750);

  DocumentAttributes expected = receipt(2750);
  expected.sections = {{"7", {2500, 2, 3500}}, {"255", {250, 1, 1000}}};
  expected.taxes = {{"20", {167, 1, 0}}, {"0", {0, 1, 0}}};
  expected.items_modifiers = messages::ModifiersAttributes{{{"d", {250, 2, 0}}}, {{"m", {10, 1, 0}}}};
  expected.marking = messages::MarkingAttributes{DocumentAttributeValue{1000, 1, 1000},
                                                 DocumentAttributeValue{1500, 1, 1000}};
  expected._3party = GroupedDocumentAttributeValues{{{2750, 1, 0}}, {{"123456789", {2750, 1, 0}}}};
  EXPECT_EQ(set, expected);
}

TEST(ReceiptCounterSet, PartsAppearOnlyWhenAsked) {
  DocumentAttributes set;
  add_attr_by_marking(set, false, false, 100);
  add_attr_by_number_key(set._3party, std::nullopt, 100);
  add_attr_by_tax_rate(set, std::nullopt, 5);
  EXPECT_EQ(set, DocumentAttributes{});

  // A line without modifiers still makes the item modifiers present.
  build_item_attributes(set, nullptr, nullptr);
  build_item_attributes(set, p(modifier(std::nullopt, 5)), p(modifier(std::nullopt, 5)));
  EXPECT_EQ(set.items_modifiers, new_modifiers_attributes());
}

TEST(ReceiptCounterSet, AddsUpIntoTheShift) {
  DocumentAttributes set = receipt(500);
  add_attr_by_section(set, p(Section{3, std::nullopt}), 500, 1000);
  add_attr_by_marking(set, true, false, 500);
  build_item_attributes(set, nullptr, nullptr);

  DocumentAttributes shift;
  shift.count = 9;
  shift.sum = 9000;
  shift.sections["3"] = {100, 70'000, 0};  // sections have no count limit
  ASSERT_TRUE(add_document_attributes(shift, set).ok());
  EXPECT_EQ(shift.count, 10u);
  EXPECT_EQ(shift.sections.at("3"), (DocumentAttributeValue{600, 70'001, 1000}));
  EXPECT_EQ(shift.marking->si, (DocumentAttributeValue{500, 1, 1000}));
  EXPECT_TRUE(shift.items_modifiers);

  shift.marking->si->count = 16'777'215;
  const DocumentAttributes before = shift;
  ASSERT_FALSE(add_document_attributes(shift, set).ok());
  EXPECT_EQ(shift, before);
}

}  // namespace
}  // namespace qel::core
