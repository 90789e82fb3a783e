// The 6-byte date-time field: month, day, year - 2000, hour, minute, second,
// one byte each, in local time with a resolution of one second. The field
// holds the years 2000 to 2255.
#pragma once

#include <cstdint>

#include "common/date_time.hpp"
#include "converter/bits.hpp"

namespace qel::converter {

struct DocDateTime {
  int32_t year = 2000;
  uint8_t month = 1;   // 1..12
  uint8_t day = 1;     // 1..31, a day of that month
  uint8_t hour = 0;    // 0..23
  uint8_t minute = 0;  // 0..59
  uint8_t second = 0;  // 0..59

  // The calendar fields of a (local) date-time; the fraction of a second is dropped.
  static DocDateTime from_date_time(const DateTime& t);
  // Back to a date-time without fraction of a second (the fields must be valid).
  DateTime to_date_time() const;

  friend bool operator==(const DocDateTime&, const DocDateTime&) = default;
};

inline constexpr int32_t kMinDocYear = 2000;
inline constexpr int32_t kMaxDocYear = 2255;

// Refuses with InvalidParam, writing nothing: a year outside 2000-2255
// ("Year out of range"), an impossible date ("Invalid date") or time
// ("Invalid time"). Values built by from_date_time pass the last two checks.
[[nodiscard]] Status<CodecError> date_time_write(BitWriter& w, const DocDateTime& at);

// Reads 6 bytes (Incomplete 8), then checks the date ("Invalid date") before
// the time ("Invalid time"), both InvalidParam.
[[nodiscard]] Result<DocDateTime, CodecError> date_time_read(BitReader& r);

}  // namespace qel::converter
