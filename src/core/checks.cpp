/*
 * Checks a document's header against the open shift and converts its times. check_header_and_shift
 * wraps the header in a view and passes it to check_header_view, whose order of checks decides
 * which error is reported when several apply; on success the caller gets both times and their
 * distance.
 */
#include "core/checks.hpp"

#include <algorithm>

#include "common/utf8.hpp"

namespace qel::core {

using messages::ReceiptErrorKind;

namespace {
constexpr size_t kMaxCashierChars = 32;
constexpr int64_t kMaxShiftSeconds = 86400;
// Three hours: 23:30 UTC becomes 02:30 on the next day.
constexpr uint32_t kLocalOffsetSeconds = 10800;

Err<CoreError> fail(ReceiptErrorKind k) { return Err{CoreError{k}}; }
}  // namespace

// Counts only the bytes that begin a character, so a two-byte letter counts once.
size_t count_chars(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), starts_char));
}

// 86,400 s and 0 ns is still within the shift; one nanosecond more is beyond it.
bool beyond_shift_length(const Span& since) {
  return since.secs > kMaxShiftSeconds || (since.secs == kMaxShiftSeconds && since.nanos > 0);
}

std::optional<DateTime> to_local_time(const DateTime& utc) {
  return add_seconds(utc, kLocalOffsetSeconds);
}

Result<HeaderTime, CoreError> check_header_view(const HeaderView* header,
                                                const messages::Context& ctx, CheckSet checks) {
  if (header == nullptr) return fail(ReceiptErrorKind::HeaderMissing);
  if (checks.cashier && count_chars(header->cashier) > kMaxCashierChars)
    return fail(ReceiptErrorKind::HeaderCashierLength);
  if (checks.currency && std::find(ctx.currencies.begin(), ctx.currencies.end(),
                                   header->currency) == ctx.currencies.end())
    return fail(ReceiptErrorKind::Currency);
  const auto& shift = ctx.shift_ctx;
  if (!shift || !shift->opened_at || shift->closed_at) return fail(ReceiptErrorKind::ShiftClosed);
  const auto opened = date_time_from_timestamp(shift->opened_at->seconds, shift->opened_at->nanos);
  if (!opened) return fail(ReceiptErrorKind::SystemTime);
  // `at` points to an optional and must not be null; this tests the optional itself.
  if (!*header->at) return fail(ReceiptErrorKind::HeaderDatetime);
  const auto at = date_time_from_timestamp((*header->at)->seconds, (*header->at)->nanos);
  // The local time is computed only to prove that it exists; the result keeps UTC.
  if (!at || !to_local_time(*at)) return fail(ReceiptErrorKind::SystemTime);
  // Keeps the span below from being negative; a document at the very moment of opening passes.
  if (*at < *opened) return fail(ReceiptErrorKind::SystemTime);
  const Span since = difference(*at, *opened);
  if (checks.within_24h && beyond_shift_length(since)) return fail(ReceiptErrorKind::Shift24h);
  return HeaderTime{*at, *opened, since};
}

Result<HeaderTime, CoreError> check_header_and_shift(const std::optional<messages::Header>& header,
                                                     const messages::Context& ctx,
                                                     CheckSet checks) {
  if (!header) return check_header_view(nullptr, ctx, checks);
  const HeaderView view{header->cashier, header->currency, &header->at};
  return check_header_view(&view, ctx, checks);
}

}  // namespace qel::core
