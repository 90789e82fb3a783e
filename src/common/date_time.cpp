/*
 * Normalises timestamps to a day, second and nanosecond, then does span and carry arithmetic on
 * those parts, reporting dates outside the day range as nullopt.
 */
#include "common/date_time.hpp"

namespace qel {

std::optional<DateTime> date_time_from_timestamp(int64_t seconds, int32_t nanos) {
  // Floor division that cannot overflow for any int64 input.
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  // Division truncates toward zero, so -1 gives rem -1 on day 0; borrowing makes it second 86,399
  // of day -1.
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  if (days < kMinDay || days > kMaxDay) return std::nullopt;
  if (nanos < 0 || nanos >= 2'000'000'000) return std::nullopt;
  if (nanos >= 1'000'000'000 && rem % 60 != 59) return std::nullopt;
  return DateTime{days, static_cast<uint32_t>(rem), static_cast<uint32_t>(nanos)};
}

Span difference(const DateTime& a, const DateTime& b) {
  int64_t secs = (a.days - b.days) * 86400 + (static_cast<int64_t>(a.secs) - b.secs);
  int64_t frac = static_cast<int64_t>(a.nanos) - b.nanos;
  // A leap second of the earlier time is counted as one more elapsed second.
  const int64_t ta = a.days * 86400 + a.secs, tb = b.days * 86400 + b.secs;
  // From 23:59:59 with 1,500,000,000 nanos to the next midnight, secs goes 1, 2, then 0 after both
  // borrows, leaving half a second.
  if (ta > tb && b.nanos >= 1'000'000'000) secs += 1;
  if (ta < tb && a.nanos >= 1'000'000'000) secs -= 1;
  secs += frac / 1'000'000'000;
  frac %= 1'000'000'000;
  if (frac < 0) {
    frac += 1'000'000'000;
    secs -= 1;
  }
  return Span{secs, static_cast<uint32_t>(frac)};
}

std::optional<DateTime> add_seconds(const DateTime& t, uint32_t secs) {
  DateTime r = t;
  uint32_t s = t.secs + secs;
  // Both terms are below 86,400, so one carry suffices.
  if (s >= 86400) {
    s -= 86400;
    r.days += 1;
    if (r.days > kMaxDay) return std::nullopt;
  }
  r.secs = s;
  return r;
}

}  // namespace qel
