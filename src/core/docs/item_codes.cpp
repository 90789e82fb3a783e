#include "core/docs/item_codes.hpp"

#include <utility>

#include "core/checks.hpp"

namespace qel::core {

using converter::DocItemCode;

namespace {

inline constexpr size_t kMaxPlainDigits = 13;

// Every character an ASCII digit (Chars otherwise, looked at before the
// length), then at most `max_digits` of them (Len otherwise).
Result<size_t, ItemCodeError> check_digits(std::string_view text, size_t max_digits) {
  for (const char c : text)
    if (c < '0' || c > '9') return Err{ItemCodeError::Chars};
  if (text.size() > max_digits) return Err{ItemCodeError::Len};
  return text.size();
}

Result<MarkingFlags, ItemCodeError> convert_text_code(uint8_t kind, const Text& text, DocItemCode& out) {
  // code1, code3 and code4 become the plain kinds 0, 3 and 4; code2 may have
  // 14 digits and then takes the long form.
  const bool kind1 = kind == 1;
  QEL_TRY(check_digits(text, kind1 ? kMaxCodeDigits : kMaxPlainDigits));
  if (kind1) {
    out = split_code_by_length(text);
  } else {
    const uint8_t plain_kind = kind == 0 ? 0 : static_cast<uint8_t>(kind + 1);
    out.value.emplace<DocItemCode::Plain>(DocItemCode::Plain{plain_kind, text});
  }
  return MarkingFlags{};
}

std::optional<Text> copy_of(const Text* text) {
  if (!text) return std::nullopt;
  return *text;
}

Result<MarkingFlags, ItemCodeError> convert_scan_set(const ScanSet& set, DocItemCode& out) {
  const size_t marking_codes = set.scan3.size() + (set.scan1 ? 1 : 0) + (set.scan2 ? 1 : 0);
  if (marking_codes > 2) return Err{ItemCodeError::MarkingCodesCount};

  // The long code A and the short code B.
  const Text* a = nullptr;
  const Text* b = nullptr;
  const Text* scan3 = set.scan3.empty() ? nullptr : &set.scan3.front();
  if (set.scan1 || set.scan2) {
    // At most one scan3 here: it completes whichever of the two is missing.
    a = set.scan1 ? &*set.scan1 : scan3;
    b = set.scan2 ? &*set.scan2 : (set.scan1 ? scan3 : nullptr);
  } else if (set.scan3.size() == 1) {
    a = scan3;
  } else if (set.scan3.size() == 2) {
    // The earlier text is the long code only when it is too long for the
    // short one and longer than the last; otherwise the last one is.
    const Text* last = &set.scan3[1];
    const Text* earlier = &set.scan3[0];
    const size_t last_chars = count_chars(*last);
    const size_t earlier_chars = count_chars(*earlier);
    if (last_chars > kMaxShortMarkingChars && earlier_chars > kMaxShortMarkingChars)
      return Err{ItemCodeError::MarkingCodeLength};
    const bool earlier_long = earlier_chars > kMaxShortMarkingChars && earlier_chars > last_chars;
    a = earlier_long ? earlier : last;
    b = earlier_long ? last : earlier;
  }
  if ((a && count_chars(*a) > kMaxLongMarkingChars) || (b && count_chars(*b) > kMaxShortMarkingChars))
    return Err{ItemCodeError::MarkingCodeLength};
  if ((a || b) && !set.scan4) return Err{ItemCodeError::GtinMissing};
  if (set.scan4) QEL_TRY(count_code_digits(*set.scan4));

  const MarkingFlags flags{a != nullptr, b != nullptr};
  if (set.scan1 || set.scan2)
    out.value.emplace<DocItemCode::Scanned>(DocItemCode::Scanned{copy_of(a), copy_of(b), *set.scan4});
  else if (a)
    out.value.emplace<DocItemCode::Marked>(DocItemCode::Marked{*a, copy_of(b), *set.scan4});
  else if (set.scan4)
    out = split_code_by_length(*set.scan4);
  else
    out.value.emplace<DocItemCode::Plain>(DocItemCode::Plain{uint8_t{0}, Text{}});
  return flags;
}

// Collects a scan list; a second scan1, scan2 or scan4 fails with
// MultipleAssignments, and scans with no variant are skipped.
Result<ScanSet, ItemCodeError> collect_scans(const messages::ScanList& list) {
  ScanSet set;
  auto fill = [](std::optional<Text>& slot, const Text& text) -> Status<ItemCodeError> {
    if (slot) return Err{ItemCodeError::MultipleAssignments};
    slot = text;
    return ok_unit;
  };
  for (const messages::Scan& scan : list.scans) {
    switch (scan.scan.index()) {
      case 1: QEL_TRY(fill(set.scan1, std::get<1>(scan.scan))); break;
      case 2: QEL_TRY(fill(set.scan2, std::get<2>(scan.scan))); break;
      case 3: set.scan3.push_back(std::get<3>(scan.scan)); break;
      case 4: QEL_TRY(fill(set.scan4, std::get<4>(scan.scan))); break;
      default: break;  // a scan with no variant
    }
  }
  return set;
}

}  // namespace

Result<MarkingFlags, ItemCodeError> convert_item_code(const messages::ItemCode* code,
                                                      DocItemCode& out) {
  if (!code) return convert_text_code(0, Text{}, out);
  const auto& v = code->item_code;
  switch (v.index()) {
    case 1: return convert_text_code(0, std::get<1>(v), out);
    case 2: return convert_text_code(1, std::get<2>(v), out);
    case 3: return convert_text_code(2, std::get<3>(v), out);
    case 4: return convert_text_code(3, std::get<4>(v), out);
    case 5: break;
    default: return convert_text_code(0, Text{}, out);
  }
  QEL_TRY_ASSIGN(const ScanSet set, collect_scans(std::get<5>(v)));
  return convert_scan_set(set, out);
}

Result<size_t, ItemCodeError> count_code_digits(std::string_view text) {
  return check_digits(text, kMaxCodeDigits);
}

DocItemCode split_code_by_length(Text digits) {
  if (digits.size() <= kMaxPlainDigits) return DocItemCode{DocItemCode::Plain{1, std::move(digits)}};
  return DocItemCode{DocItemCode::Scanned{std::nullopt, std::nullopt, std::move(digits)}};
}

}  // namespace qel::core
