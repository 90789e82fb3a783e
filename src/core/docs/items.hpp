// Cutting the texts of a receipt or order line to the lengths the receipt can
// carry. Limits count characters (Unicode scalar values), never bytes, so a
// cut never splits a character.
#pragma once

#include <cstddef>

#include "common/text.hpp"
#include "messages/items.hpp"

namespace qel::core {

inline constexpr size_t kItemNameChars = 64;
inline constexpr size_t kModifierNameChars = 48;
inline constexpr size_t kModifierGroupChars = 36;
inline constexpr size_t kSectionNameChars = 32;

// Keeps the first `n` characters of a valid UTF-8 text; a shorter text is unchanged.
void truncate_chars(Text& text, size_t n);

// Cuts in place the item's name, the names and groups of its discount and
// markup, and its section's name. The item's id and code texts stay whole.
void truncate_item_strings(messages::Item& item);

}  // namespace qel::core
