// The checks of a document header against the shift that most operations
// share, and the conversion of document times to local time.
#pragma once

#include <optional>
#include <string_view>

#include "common/date_time.hpp"
#include "common/result.hpp"
#include "messages/errors.hpp"
#include "messages/shared.hpp"

namespace qel::core {

using messages::CoreError;

// Which of the optional common checks an operation runs (presence of the
// header, the shift state and the document time are always checked).
struct CheckSet {
  bool cashier = true;       // check 2: at most 32 characters
  bool currency = true;      // check 3: among the context's currencies
  bool within_24h = true;    // check 7: at most 86,400 s after the opening
};

// The fields of a header the checks look at; the order's header maps onto it too.
struct HeaderView {
  std::string_view cashier;
  std::string_view currency;
  const std::optional<messages::Timestamp>* at;
};

struct HeaderTime {
  DateTime at;          // the document time, UTC
  DateTime opened_at;   // the shift's opening, UTC
  Span since_open;      // at - opened_at
};

// Common checks 1 to 7 in their order; a time outside the valid range (or a
// document time whose local time leaves it) fails as a wrong system time.
Result<HeaderTime, CoreError> check_header_and_shift(const std::optional<messages::Header>& header,
                                                     const messages::Context& ctx,
                                                     CheckSet checks = {});
Result<HeaderTime, CoreError> check_header_view(const HeaderView* header,
                                                const messages::Context& ctx, CheckSet checks);

// More than 86,400 seconds since the opening (exactly 86,400 s passes).
bool beyond_shift_length(const Span& since_open);

// The date-time 10,800 seconds later; nothing when that leaves the valid range.
std::optional<DateTime> to_local_time(const DateTime& utc);

// Number of Unicode scalar values of a valid UTF-8 text.
size_t count_chars(std::string_view utf8);

}  // namespace qel::core
