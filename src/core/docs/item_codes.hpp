// The code of a receipt or order line: collecting the ItemCode of the request
// into one input form, then validating it and turning it into the document's
// item code together with the two marking flags.
//
// A text code (code1..code4) is a number of decimal digits. A scan list
// carries up to two marking codes, a long one (scan1, at most 256
// characters, the document's 256-byte text) and a short one (scan2, at most
// 64 characters, the 64-byte text), scan3 codes of either length that are
// placed by their lengths, and the GTIN of the goods (scan4), which every
// marking code needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "common/text.hpp"
#include "converter/processors/item_code.hpp"
#include "messages/errors.hpp"
#include "messages/items.hpp"

namespace qel::core {

// Item-code errors; each reaches the operations as its receipt kind.
enum class ItemCodeError : uint8_t {
  MultipleAssignments = 0,  // a second scan1, scan2 or scan4
  Chars = 1,                // a character other than an ASCII digit in a code
  Len = 2,                  // too many digits
  MarkingCodesCount = 3,    // more than two marking codes
  MarkingCodeLength = 4,    // a marking code too long for its text
  GtinMissing = 5,          // a marking code without a GTIN
};

// The receipt kind of each item-code error (kinds 29 to 34).
[[nodiscard]] constexpr messages::CoreError to_core_error(ItemCodeError e) {
  using messages::ReceiptErrorKind;
  switch (e) {
    case ItemCodeError::MultipleAssignments: return ReceiptErrorKind::ItemCodeMultipleAssignments;
    case ItemCodeError::Chars: return ReceiptErrorKind::ItemCodeChars;
    case ItemCodeError::Len: return ReceiptErrorKind::ItemCodeLen;
    case ItemCodeError::MarkingCodesCount: return ReceiptErrorKind::ItemMarkingCodesCount;
    case ItemCodeError::MarkingCodeLength: return ReceiptErrorKind::ItemMarkingCodeLength;
    case ItemCodeError::GtinMissing: return ReceiptErrorKind::ItemMarkingGtinMissing;
  }
  return messages::CoreError::input();  // not reached: the switch names every error
}

inline constexpr size_t kMaxLongMarkingChars = 256;
inline constexpr size_t kMaxShortMarkingChars = 64;
inline constexpr size_t kMaxCodeDigits = 14;

// A code given as text: kind 0..3 for code1..code4 (0 also for no code).
struct TextCode {
  uint8_t kind = 0;
  Text text;
  friend bool operator==(const TextCode&, const TextCode&) = default;
};

// The texts of a scan list: every scan3 in order of arrival, and at most one
// each of scan1, scan2 and scan4 (the GTIN).
struct ScanSet {
  std::vector<Text> scan3;
  std::optional<Text> scan1;
  std::optional<Text> scan2;
  std::optional<Text> scan4;
  friend bool operator==(const ScanSet&, const ScanSet&) = default;
};

using ItemCodeInput = std::variant<TextCode, ScanSet>;

// The document item code with the marking flags: `si` when the code has a
// long marking code, `ukz` when it has a short one.
struct ConvertedItemCode {
  bool si = false;
  bool ukz = false;
  converter::DocItemCode code;
  friend bool operator==(const ConvertedItemCode&, const ConvertedItemCode&) = default;
};

// Collects the item's code. No code, or a code with no variant, is the text
// code of kind 0 with an empty text; scans with no variant are skipped. A
// second scan1, scan2 or scan4 fails with MultipleAssignments.
[[nodiscard]] Result<ItemCodeInput, ItemCodeError> item_code_from_proto(
    const std::optional<messages::ItemCode>& code);

// Validates the collected code and builds the document's item code; the
// first failure in the order of the checks is returned.
[[nodiscard]] Result<ConvertedItemCode, ItemCodeError> convert_item_code(const ItemCodeInput& input);

// Both steps over the item's code, as every receipt line runs them.
[[nodiscard]] Result<ConvertedItemCode, ItemCodeError> convert_item_code(
    const std::optional<messages::ItemCode>& code);

// The number of digits of a GTIN: Chars on a character other than an ASCII
// digit (checked over the whole text first), Len above 14 digits.
[[nodiscard]] Result<size_t, ItemCodeError> count_code_digits(std::string_view text);

// A code of a known kind 1: Plain kind 1 up to 13 digits, else Scanned
// without texts (the long form of 14 digits).
[[nodiscard]] converter::DocItemCode split_code_by_length(Text digits);

}  // namespace qel::core
