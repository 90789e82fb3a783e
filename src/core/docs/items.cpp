/*
 * Shortens an item's texts in place by scanning UTF-8 bytes for character starts; absent names,
 * groups, modifiers and sections are skipped.
 */
#include "core/docs/items.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace qel::core {

void truncate_chars(Text& text, size_t n) {
  if (text.size() <= n) return;  // no more characters than bytes
  const std::string_view bytes = text;
  size_t chars = 0;
  // With n = 2, "aяb" (bytes a, D1, 8F, b) has character starts at 0, 1 and 3, so the cut falls at
  // 3 and keeps "aя".
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The (n+1)-th character start is where the cut goes.
    if (starts_char(bytes[i]) && chars++ == n) {
      text.truncate(i);
      return;
    }
  }
}

namespace {

void truncate_modifier(Box<messages::Modifier>& m) {
  if (!m) return;
  if (m->name) truncate_chars(*m->name, kModifierNameChars);
  if (m->group) truncate_chars(*m->group, kModifierGroupChars);
}

}  // namespace

void truncate_item_strings(messages::Item& item) {
  truncate_chars(item.name, kItemNameChars);
  truncate_modifier(item.discount);
  truncate_modifier(item.markup);
  if (item.section && item.section->name) truncate_chars(*item.section->name, kSectionNameChars);
}

}  // namespace qel::core
