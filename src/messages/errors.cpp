#include "messages/errors.hpp"

#include <cassert>
#include <span>
#include <string_view>

namespace qel::messages {
namespace {

struct Entry {
  std::string_view key;
  std::string_view message;
};

// The tables are built from the category lists of the header, one row per
// kind in kind order, so every kind of an enumeration has its entry.
#define QEL_ERROR_ENTRY_(name, key, message) {key, message},
constexpr Entry kReceipt[] = {QEL_RECEIPT_ERRORS(QEL_ERROR_ENTRY_)};
constexpr Entry kAttrs[] = {QEL_ATTRS_ERRORS(QEL_ERROR_ENTRY_)};
constexpr Entry kShift[] = {QEL_SHIFT_ERRORS(QEL_ERROR_ENTRY_)};
#undef QEL_ERROR_ENTRY_

constexpr Entry kInput = {"qel.core.input.malformed", "Ошибка входных данных"};

std::span<const Entry> table_of(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::Receipt: return kReceipt;
    case ErrorCategory::Attrs: return kAttrs;
    case ErrorCategory::Shift: return kShift;
    case ErrorCategory::Input: break;
  }
  return {};
}

const Entry& entry_of(CoreError e) {
  if (e.category == ErrorCategory::Input) return kInput;
  const std::span<const Entry> table = table_of(e.category);
  // Errors are built from the kind enumerations, whose every value has its
  // row; anything else is a fault of the library, not of the input. It
  // stops a debug build and is answered as the catalogue's internal error,
  // never as a fault of the request.
  assert(e.kind < table.size() && "error kind outside the catalogue");
  if (e.kind < table.size()) return table[e.kind];
  return kShift[static_cast<uint8_t>(ShiftErrorKind::Bin)];
}

}  // namespace

ErrorInfo describe_error(CoreError error) {
  const Entry& e = entry_of(error);
  return ErrorInfo{Text::view_of(e.key), Text::view_of(e.message)};
}

OwnedBytes encode_error_reply(const ErrorInfo& info) { return encode_message<OwnedBytes>(info); }

}  // namespace qel::messages
