/*
 * Converts between DateTime and calendar fields, and moves those fields to and from six wire
 * bytes. Writer and reader share the same date and time checks. Only the writer tests the year,
 * because 2000 plus a byte cannot leave 2000 to 2255.
 */
#include "converter/processors/date_time.hpp"

#include <array>
#include <string>

namespace qel::converter {

DocDateTime DocDateTime::from_date_time(const DateTime& t) {
  const CivilDate d = t.date();
  // A leap second (secs 86,399 with nanos past 10^9) stays at :59.
  const uint32_t s = t.secs;
  // For s = 86,399 the hour is 23, the minute 1439 % 60 = 59 and the second 59.
  return DocDateTime{d.year,
                     static_cast<uint8_t>(d.month),
                     static_cast<uint8_t>(d.day),
                     static_cast<uint8_t>(s / 3600),
                     static_cast<uint8_t>(s / 60 % 60),
                     static_cast<uint8_t>(s % 60)};
}

DateTime DocDateTime::to_date_time() const {
  return DateTime{days_from_civil(year, month, day),
                  uint32_t{hour} * 3600 + uint32_t{minute} * 60 + second, 0};
}

namespace {

bool valid_date(int32_t year, uint8_t month, uint8_t day) {
  // The month is tested first, so days_in_month is only asked about months 1 to 12.
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

bool valid_time(uint8_t hour, uint8_t minute, uint8_t second) {
  return hour <= 23 && minute <= 59 && second <= 59;
}

}  // namespace

Status<CodecError> date_time_write(BitWriter& w, const DocDateTime& at) {
  // Must come before the year is narrowed to a byte: 2256 would otherwise be stored as 0 and read
  // back as 2000.
  if (at.year < kMinDocYear || at.year > kMaxDocYear)
    return Err{CodecError::invalid_param("Year out of range: " + std::to_string(at.year))};
  if (!valid_date(at.year, at.month, at.day)) return Err{CodecError::invalid_param("Invalid date")};
  if (!valid_time(at.hour, at.minute, at.second))
    return Err{CodecError::invalid_param("Invalid time")};
  const std::array<uint8_t, 6> bytes = {at.month, at.day, static_cast<uint8_t>(at.year - 2000),
                                        at.hour,  at.minute, at.second};
  w.write_bytes(bytes);
  return ok_unit;
}

Result<DocDateTime, CodecError> date_time_read(BitReader& r) {
  std::array<uint8_t, 6> b{};
  QEL_TRY(r.read_bytes(b, 8));
  const int32_t year = 2000 + b[2];
  // The day limit depends on the year, so b[2] is decoded before this check.
  if (!valid_date(year, b[0], b[1])) return Err{CodecError::invalid_param("Invalid date")};
  if (!valid_time(b[3], b[4], b[5])) return Err{CodecError::invalid_param("Invalid time")};
  return DocDateTime{year, b[0], b[1], b[3], b[4], b[5]};
}

}  // namespace qel::converter
