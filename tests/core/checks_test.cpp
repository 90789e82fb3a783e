/*
 * Checks the time arithmetic and the character count that other rules build on. Timestamps become
 * DateTime values through date_time_from_timestamp, which refuses what the calendar cannot hold;
 * the results go on to to_local_time and difference.
 */
#include <gtest/gtest.h>

#include "common/date_time.hpp"
#include "core/checks.hpp"

namespace qel::core {
namespace {

// Dereferences the result unchecked, so it suits just timestamps known to be in range.
DateTime utc(int64_t seconds, int32_t nanos = 0) { return *date_time_from_timestamp(seconds, nanos); }

TEST(LocalTime, CarriesIntoTheNextDay) {
  struct Case {
    int64_t utc_seconds;
    CivilDate date;
    uint32_t secs;
  };
  // Local time is UTC plus 10800 seconds: 21:30 becomes 00:30 of the next day, 1800 seconds in.
  const Case cases[] = {
      {1'709'155'800, {2024, 2, 29}, 1800},  // 2024-02-28 21:30 UTC
      {1'704'060'000, {2024, 1, 1}, 3600},   // 2023-12-31 22:00 UTC
      {1'677'618'000, {2023, 3, 1}, 0},      // 2023-02-28 21:00 UTC, no leap day
      {0, {1970, 1, 1}, 10800},
  };
  for (const auto& c : cases) {
    const auto local = to_local_time(utc(c.utc_seconds, 42));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->date(), c.date) << c.utc_seconds;
    EXPECT_EQ(local->secs, c.secs) << c.utc_seconds;
    EXPECT_EQ(local->nanos, 42u);
  }
}

TEST(DateTimeRange, EdgesOfTheCalendar) {
  const int64_t first = kMinDay * 86400, last = (kMaxDay + 1) * 86400 - 1;
  EXPECT_TRUE(date_time_from_timestamp(first, 0));
  EXPECT_FALSE(date_time_from_timestamp(first - 1, 0));
  EXPECT_TRUE(date_time_from_timestamp(last, 0));
  EXPECT_FALSE(date_time_from_timestamp(last + 1, 0));
  EXPECT_EQ(utc(first).date(), (CivilDate{-262143, 1, 1}));
  EXPECT_EQ(utc(last).date(), (CivilDate{262142, 12, 31}));
  // The last second is valid in UTC, but three hours later lies outside the calendar.
  EXPECT_FALSE(to_local_time(utc(last)));
  EXPECT_FALSE(date_time_from_timestamp(INT64_MAX, 0));
  EXPECT_FALSE(date_time_from_timestamp(INT64_MIN, 0));
  // Nanoseconds from 1'000'000'000 to 1'999'999'999 mark a leap second and are accepted at second
  // 59, not at 58.
  EXPECT_FALSE(date_time_from_timestamp(59, 2'000'000'000));
  EXPECT_TRUE(date_time_from_timestamp(59, 1'999'999'999));
  EXPECT_FALSE(date_time_from_timestamp(58, 1'000'000'000));
}

TEST(DateTimeDifference, BorrowsNanosecondsAndCountsLeapSeconds) {
  EXPECT_EQ(difference(utc(100, 0), utc(99, 1)), (Span{0, 999'999'999}));
  // The nanoseconds stay non-negative, so -0.999999999 s is written as -1 s plus 1 ns.
  EXPECT_EQ(difference(utc(99, 1), utc(100, 0)), (Span{-1, 1}));
  EXPECT_EQ(difference(utc(86400 + 5, 7), utc(5, 7)), (Span{86400, 0}));
  // From inside a leap second at 59 s to the next minute: the leap second counts.
  EXPECT_EQ(difference(utc(60, 0), utc(59, 1'500'000'000)), (Span{0, 500'000'000}));
}

TEST(CountChars, CountsScalarValues) {
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("abc"), 3u);
  EXPECT_EQ(count_chars("Жук"), 3u);
  EXPECT_EQ(count_chars("\xF0\x9F\x98\x80"), 1u);
}

}  // namespace
}  // namespace qel::core
