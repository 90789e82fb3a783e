/*
 * Drives convert_item_code over tables of item codes and checks either the converted code with its
 * two marking flags or the receipt kind of the error. Small builders make the digit runs, the
 * input messages and the expected results; run() performs the conversion and check() compares it
 * with each table row. The tables go from plain text codes through scan lists to the placing of
 * marking codes and the order in which errors win. The last tests call the length helpers directly
 * and tie each error to its receipt kind.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

#include "core/docs/item_codes.hpp"

namespace qel::core {
namespace {

using converter::DocItemCode;
using messages::ItemCode;
using messages::Scan;

// The digits run 1, 2, ... 9, 0, 1, so digits(14) is "12345678901234". The first digit is a 1,
// which leaves leading zeros to zero_led().
std::string digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (i + 1) % 10);
  return s;
}
// n digits after a leading zero.
std::string zero_led(size_t n) {
  // The result has n + 1 characters: zero_led(12) is a code of 13 digits and zero_led(13) one of
  // 14.
  std::string s = "0";
  s += digits(n);
  return s;
}
std::string text(size_t n, char c = 'x') { return std::string(n, c); }
// n Cyrillic letters, two bytes each.
std::string cyr(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "\xD0\xA5";
  return s;
}

// An index outside 1 to 4 leaves the message without a variant. Emplacing by index picks the
// alternative even if several are built from a string.
std::optional<ItemCode> code(size_t variant, std::string t) {
  ItemCode c;
  switch (variant) {
    case 1: c.item_code.emplace<1>(std::move(t)); break;
    case 2: c.item_code.emplace<2>(std::move(t)); break;
    case 3: c.item_code.emplace<3>(std::move(t)); break;
    case 4: c.item_code.emplace<4>(std::move(t)); break;
    default: break;
  }
  return c;
}

// A scan list of (scan kind 1..4, text) in order of arrival; kind 0 is a scan with no variant.
std::optional<ItemCode> scans(std::initializer_list<std::pair<int, std::string>> list) {
  ItemCode c;
  // The reference points into c, so item_code must not be emplaced again before the list is full.
  auto& out = c.item_code.emplace<5>().scans;
  for (const auto& [kind, t] : list) {
    Scan s;
    if (kind == 1) s.scan.emplace<1>(t);
    if (kind == 2) s.scan.emplace<2>(t);
    if (kind == 3) s.scan.emplace<3>(t);
    if (kind == 4) s.scan.emplace<4>(t);
    out.push_back(std::move(s));
  }
  return c;
}

// What a line's code becomes through both steps, as the operations run them:
// the receipt kind of the error, or the converted code.
struct ConvertedItemCode {
  bool si = false;
  bool ukz = false;
  DocItemCode code;
  friend bool operator==(const ConvertedItemCode&, const ConvertedItemCode&) = default;
};

std::variant<int, ConvertedItemCode> run(const std::optional<ItemCode>& c) {
  DocItemCode code;
  auto marks = convert_item_code(c ? &*c : nullptr, code);
  // The sum relies on the errors being numbered from 0 in the order of their receipt kinds: Len
  // has to be 2 to give 31. ErrorsReachTheirReceiptKinds checks the library's own mapping against
  // a written-out table.
  if (!marks.ok()) return 29 + static_cast<int>(marks.error());
  return ConvertedItemCode{marks->si, marks->ukz, std::move(code)};
}

ConvertedItemCode plain(uint8_t kind, std::string c) { return {false, false, {DocItemCode::Plain{kind, std::move(c)}}}; }
ConvertedItemCode scanned(std::optional<std::string> t256, std::optional<std::string> t64, std::string c) {
  // The flags follow presence, not content: an empty first text still sets si, as the "empty scan1
  // counts" row expects.
  const bool si = t256.has_value(), ukz = t64.has_value();
  return {si, ukz, {DocItemCode::Scanned{std::move(t256), std::move(t64), std::move(c)}}};
}
// The first text is not optional here, since a single scan3 fills it; that is why si is a constant
// true.
ConvertedItemCode marked(std::string t256, std::optional<std::string> t64, std::string c) {
  const bool ukz = t64.has_value();
  return {true, ukz, {DocItemCode::Marked{std::move(t256), std::move(t64), std::move(c)}}};
}

struct Case {
  const char* name;
  std::optional<ItemCode> in;
  std::variant<int, ConvertedItemCode> out;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto got = run(c.in);
    if (std::holds_alternative<int>(c.out)) {
      // A wrong kind of outcome ends the whole table, because std::get on the other alternative
      // would throw. A wrong value only fails its own row, and the loop goes on.
      ASSERT_TRUE(std::holds_alternative<int>(got)) << c.name;
      EXPECT_EQ(std::get<int>(got), std::get<int>(c.out)) << c.name;
    } else {
      // The streamed std::get<int>(got) is evaluated only when the assertion fails, and then got
      // does hold an error.
      ASSERT_TRUE(std::holds_alternative<ConvertedItemCode>(got)) << c.name << ": error " << std::get<int>(got);
      EXPECT_EQ(std::get<ConvertedItemCode>(got), std::get<ConvertedItemCode>(c.out)) << c.name;
    }
  }
}

// Characters are judged before length: 20 characters with a letter in 15th place give 30, not 31.
// Only code2 may have 14 digits, and it then changes shape from Plain of kind 1 to Scanned without
// marking texts.
TEST(ItemCodes, TextCodes) {
  check({
      {"no code", std::nullopt, plain(0, "")},
      {"code without variant", ItemCode{}, plain(0, "")},
      {"empty code1", code(1, ""), plain(0, "")},
      {"code1 keeps its leading zero", code(1, zero_led(12)), plain(0, zero_led(12))},
      {"code1 of 14 digits", code(1, digits(14)), 31},
      {"code1 with a letter", code(1, "12a4"), 30},
      {"code1 with an Arabic-Indic digit", code(1, "12\xD9\xA3"), 30},
      {"letter in 15th place of 20 characters", code(1, digits(14) + "a" + digits(5)), 30},
      {"code2 of 13 digits", code(2, digits(13)), plain(1, digits(13))},
      {"code2 of 14 digits", code(2, digits(14)), scanned(std::nullopt, std::nullopt, digits(14))},
      {"code2 of 15 digits", code(2, digits(15)), 31},
      {"code3", code(3, digits(13)), plain(3, digits(13))},
      {"code4", code(4, digits(13)), plain(4, digits(13))},
      {"code4 of 14 digits", code(4, digits(14)), 31},
  });
}

// A second scan1, scan2 or scan4 is a repeated assignment (29), even with an equal text or with
// other scans between. scan3 may repeat, but more than two marking codes of whatever kinds give
// 32.
TEST(ItemCodes, ScanCollection) {
  check({
      {"two scan4, equal texts", scans({{4, "1"}, {4, "1"}}), 29},
      {"two scan1", scans({{1, "a"}, {1, "b"}, {4, "1"}}), 29},
      {"scan2 again after a scan3", scans({{2, "a"}, {3, "b"}, {2, "c"}}), 29},
      {"empty list", scans({}), plain(0, "")},
      {"only scans without variant", scans({{0, ""}, {0, ""}}), plain(0, "")},
      {"scan1, scan2, scan3", scans({{1, "a"}, {2, "b"}, {3, "c"}, {4, "1"}}), 32},
      {"three scan3", scans({{3, "a"}, {3, "b"}, {3, "c"}, {4, "1"}}), 32},
      {"scan1, scan2 and the GTIN", scans({{1, "a"}, {2, "b"}, {4, "1"}}), scanned("a", "b", "1")},
  });
}

// The first text holds up to 256 characters and the second up to 64. Of two scan3 texts the one
// too long for the second place takes the first; if both are short, the later one does; if both
// are long, as 70 and 90, nothing fits and the error is 33. Beside a scan1 or scan2, a scan3 takes
// the place left free, and the result is Scanned, not Marked.
TEST(ItemCodes, MarkingCodesArePlacedByKindAndLength) {
  const std::string gtin = digits(14);
  check({
      {"one scan3", scans({{3, text(100)}, {4, gtin}}), marked(text(100), std::nullopt, gtin)},
      {"30 then 80", scans({{3, text(30, 'a')}, {3, text(80, 'b')}, {4, gtin}}),
       marked(text(80, 'b'), text(30, 'a'), gtin)},
      {"80 then 30", scans({{3, text(80, 'a')}, {3, text(30, 'b')}, {4, gtin}}),
       marked(text(80, 'a'), text(30, 'b'), gtin)},
      {"20 then 40", scans({{3, text(20, 'a')}, {3, text(40, 'b')}, {4, gtin}}),
       marked(text(40, 'b'), text(20, 'a'), gtin)},
      {"40 then 20", scans({{3, text(40, 'a')}, {3, text(20, 'b')}, {4, gtin}}),
       marked(text(20, 'b'), text(40, 'a'), gtin)},
      {"70 then 90", scans({{3, text(70)}, {3, text(90)}, {4, gtin}}), 33},
      {"90 then 70", scans({{3, text(90)}, {3, text(70)}, {4, gtin}}), 33},
      // By bytes the earlier text (80) would be the long one; by characters (40) it is not.
      {"lengths in characters", scans({{3, cyr(40)}, {3, text(60)}, {4, gtin}}), marked(text(60), cyr(40), gtin)},
      {"scan1 with a scan3", scans({{3, "s"}, {1, "l"}, {4, gtin}}), scanned("l", "s", gtin)},
      {"scan2 with a scan3", scans({{2, "s"}, {3, "l"}, {4, gtin}}), scanned("l", "s", gtin)},
      {"scan2 alone", scans({{2, "s"}, {4, "1"}}), scanned(std::nullopt, "s", "1")},
      {"empty scan1 counts", scans({{1, ""}, {4, "1"}}), scanned("", std::nullopt, "1")},
      {"scan1 of 256", scans({{1, text(256)}, {4, gtin}}), scanned(text(256), std::nullopt, gtin)},
      {"scan1 of 257", scans({{1, text(257)}, {4, gtin}}), 33},
      {"scan2 of 64 two-byte letters", scans({{2, cyr(64)}, {4, "1"}}), scanned(std::nullopt, cyr(64), "1")},
      {"scan2 of 65", scans({{2, text(65)}, {4, gtin}}), 33},
      {"scan3 of 257", scans({{3, text(257)}, {4, gtin}}), 33},
  });
}

// A GTIN without marking codes is split by length just like a code2, so 13 digits stay Plain and
// 14 become Scanned. With a marking code the GTIN is required, and its characters and length are
// still checked.
TEST(ItemCodes, GtinRules) {
  check({
      {"scan1 without GTIN", scans({{1, "a"}}), 34},
      {"scan3 without GTIN", scans({{3, "a"}}), 34},
      {"GTIN alone, 13 digits", scans({{4, digits(13)}}), plain(1, digits(13))},
      {"GTIN alone, 14 digits", scans({{4, digits(14)}}), scanned(std::nullopt, std::nullopt, digits(14))},
      {"GTIN alone, 15 digits", scans({{4, digits(15)}}), 31},
      {"GTIN with a letter", scans({{1, "a"}, {4, "12a"}}), 30},
      {"GTIN of 15 digits with scan1", scans({{1, "a"}, {4, digits(15)}}), 31},
      // The marking lengths come before the GTIN's presence and its digits.
      {"too long before missing GTIN", scans({{1, text(257)}}), 33},
      {"too long before a bad GTIN", scans({{1, text(257)}, {4, digits(15)}}), 33},
      {"missing GTIN before its check", scans({{3, "a"}, {3, "b"}}), 34},
  });
}

TEST(ItemCodes, CountCodeDigitsAndSplit) {
  EXPECT_EQ(count_code_digits("").value(), 0u);
  EXPECT_EQ(count_code_digits(digits(14)).value(), 14u);
  EXPECT_EQ(count_code_digits(digits(15)).error(), ItemCodeError::Len);
  EXPECT_EQ(count_code_digits(digits(20) + "x").error(), ItemCodeError::Chars);
  // The split itself gives an empty text kind 1, while an empty code1 in TextCodes ends as kind 0.
  EXPECT_EQ(split_code_by_length(""), (DocItemCode{DocItemCode::Plain{1, ""}}));
  EXPECT_EQ(split_code_by_length(zero_led(13)),
            (DocItemCode{DocItemCode::Scanned{std::nullopt, std::nullopt, zero_led(13)}}));
  EXPECT_EQ(to_core_error(ItemCodeError::GtinMissing),
            messages::CoreError::receipt(messages::ReceiptErrorKind::ItemMarkingGtinMissing));
}

// Each item-code error reaches its own receipt kind, and QEL_TRY carries it
// into a CoreError result without a conversion at the call site.
TEST(ItemCodes, ErrorsReachTheirReceiptKinds) {
  // Kinds are written out as numbers so that a reordered enum cannot move both sides of the
  // comparison together.
  const std::pair<ItemCodeError, uint8_t> table[] = {
      {ItemCodeError::MultipleAssignments, 29}, {ItemCodeError::Chars, 30},
      {ItemCodeError::Len, 31},                 {ItemCodeError::MarkingCodesCount, 32},
      {ItemCodeError::MarkingCodeLength, 33},   {ItemCodeError::GtinMissing, 34},
  };
  for (const auto& [error, kind] : table) {
    // The return type has to be named: deduced from "return 0" it would be int, and there would be
    // no CoreError result for the error to turn into.
    const auto carried = [&]() -> Result<int, messages::CoreError> {
      // The extra parentheses keep the comma between the template arguments from splitting the
      // macro's argument in two.
      QEL_TRY((Result<int, ItemCodeError>(Err{error})));
      return 0;
    }();
    ASSERT_FALSE(carried.ok());
    EXPECT_EQ(carried.error(), (messages::CoreError{messages::ErrorCategory::Receipt, kind}));
  }
}

}  // namespace
}  // namespace qel::core
