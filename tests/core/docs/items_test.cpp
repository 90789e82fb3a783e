/*
 * Pins how over-long texts of an item are cut. Limits count whole UTF-8 characters, so a
 * multi-byte character is kept or dropped entire. The first test drives the cutting routine alone,
 * the second runs it over an item in place and checks each text against its own limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/docs/items.hpp"

namespace qel::core {
namespace {

std::string repeat(std::string_view unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(TruncateChars, CountsCharactersNotBytes) {
  struct Case {
    std::string in;
    size_t n;
    std::string out;
  };
  const std::string ha = "\xD0\xA5";             // two bytes
  const std::string euro = "\xE2\x82\xAC";       // three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  const Case cases[] = {
      {repeat(ha, 70), 64, repeat(ha, 64)},
      {repeat(ha, 64), 64, repeat(ha, 64)},
      {"", 64, ""},
      {"a" + euro + emoji + "b", 3, "a" + euro + emoji},
      {emoji + emoji, 1, emoji},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    Text s = c.in;
    truncate_chars(s, c.n);
    EXPECT_EQ(s, c.out) << c.in.size() << " bytes to " << c.n;
  }
}

TEST(TruncateItemStrings, EachTextToItsLimit) {
  messages::Item item;
  item.name = repeat("\xD0\xA5", 70);
  item.discount = messages::Modifier{repeat("g", 40), repeat("\xD0\xA5", 50), 5};
  item.markup = messages::Modifier{std::nullopt, repeat("n", 49), 0};
  item.section = messages::Section{1, repeat("s", 33)};
  item.id = repeat("i", 100);
  item.code.emplace().item_code.emplace<1>(repeat("1", 100));
  // Kept to prove the id and the code survive: at 100 characters each they exceed every limit
  // checked here.
  const messages::Item before = item;

  truncate_item_strings(item);
  EXPECT_EQ(item.name, repeat("\xD0\xA5", 64));
  // 64 characters of two bytes each; a limit counted in bytes would leave 32 characters.
  EXPECT_EQ(item.name.size(), 128u);
  EXPECT_EQ(item.discount->group, repeat("g", 36));
  EXPECT_EQ(item.discount->name, repeat("\xD0\xA5", 48));
  EXPECT_FALSE(item.markup->group.has_value());
  EXPECT_EQ(item.markup->name, repeat("n", 48));
  EXPECT_EQ(item.section->name, repeat("s", 32));
  // The id and the code are never cut.
  EXPECT_EQ(item.id, before.id);
  EXPECT_EQ(item.code, before.code);

  // With no optional part set, cutting must not create one.
  messages::Item bare;
  truncate_item_strings(bare);
  EXPECT_EQ(bare, messages::Item{});
}

}  // namespace
}  // namespace qel::core
