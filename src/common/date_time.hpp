// Calendar date-times: a proleptic Gregorian date counted in days from
// 1970-01-01, a second of the day and a nanosecond part (above 999,999,999
// only during a leap second). Conversions follow the civil-calendar algorithms
// over the whole range of years -262,143 to 262,142.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace qel {

struct CivilDate {
  int32_t year;
  uint32_t month;  // 1..12
  uint32_t day;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 of a civil date (no validity check).
constexpr int64_t days_from_civil(int64_t y, uint32_t m, uint32_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const uint32_t yoe = static_cast<uint32_t>(y - era * 400);
  const uint32_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr CivilDate civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const uint32_t doe = static_cast<uint32_t>(z - era * 146097);
  const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const uint32_t mp = (5 * doy + 2) / 153;
  const uint32_t d = doy - (153 * mp + 2) / 5 + 1;
  const uint32_t m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<int32_t>(y + (m <= 2)), m, d};
}

constexpr bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr uint32_t days_in_month(int64_t y, uint32_t m) {
  constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

inline constexpr int32_t kMinYear = -262143;
inline constexpr int32_t kMaxYear = 262142;
inline constexpr int64_t kMinDay = days_from_civil(kMinYear, 1, 1);
inline constexpr int64_t kMaxDay = days_from_civil(kMaxYear, 12, 31);

struct DateTime {
  int64_t days = 0;     // days since 1970-01-01
  uint32_t secs = 0;    // second of the day, 0..86,399
  uint32_t nanos = 0;   // 0..1,999,999,999

  CivilDate date() const { return civil_from_days(days); }
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// Whole seconds and a nanosecond part 0..999,999,999 (negative spans borrow
// from the seconds).
struct Span {
  int64_t secs = 0;
  uint32_t nanos = 0;
  friend auto operator<=>(const Span&, const Span&) = default;
};

// Date-time of a UTC timestamp; nothing when the date leaves the years
// -262,143..262,142, or the nanoseconds are negative, or they reach 10^9
// anywhere but in the last second of a minute (a leap second), or 2*10^9.
std::optional<DateTime> date_time_from_timestamp(int64_t seconds, int32_t nanos);

// a - b, counting a leap second that lies between them.
Span difference(const DateTime& a, const DateTime& b);

// The same date-time `secs` seconds later (0 <= secs < 86,400), carrying into
// the next day; nothing when that day leaves the valid range.
std::optional<DateTime> add_seconds(const DateTime& t, uint32_t secs);

}  // namespace qel
