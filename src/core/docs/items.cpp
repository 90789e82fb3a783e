#include "core/docs/items.hpp"

#include <cstdint>

namespace qel::core {

void truncate_chars(std::string& text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every byte but a continuation byte starts a character; the (n+1)-th
    // start is where the cut goes.
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && chars++ == n) {
      text.resize(i);
      return;
    }
  }
}

namespace {

void truncate_modifier(std::optional<messages::Modifier>& m) {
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
