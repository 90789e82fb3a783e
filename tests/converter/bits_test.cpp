/*
 * Plays BitWriter and BitReader against each other and against bytes worked out by hand. Fields go
 * in at arbitrary bit positions, take_bytes ends the writer, and a reader over the result must
 * return the same fields in the same order wherever the byte boundaries fall. A read that fails
 * must leave the position where it was, so the bits that are there can still be read.
 */
#include "converter/bits.hpp"

#include <gtest/gtest.h>

#include "converter/hex.hpp"

namespace qel::converter {
namespace {

using testing::hex;

TEST(ConverterBits, FieldsAreMostSignificantBitFirstAcrossBytes) {
  BitWriter w;
  w.write_bits(1, 1);
  w.write_bits(0x3, 4);   // 0011
  w.write_bits(0x5A, 8);  // 0101 1010
  // The first four fields are 1, 0011, 01011010 and 111. Together they make 1001 1010 1101 0111,
  // or 9A D7, so the u16 after them starts on a byte boundary.
  w.write_bits(0x7, 3);   // 111
  w.write_u16(0xBEEF);
  EXPECT_EQ(std::move(w).take_bytes(), hex("9A D7 BE EF"));
}

// Every width at every bit offset: a marker prefix of `offset` ones, the
// field, and a one-bit trailer must read back exactly.
TEST(ConverterBits, EveryWidthAtEveryOffsetRoundTrips) {
  for (unsigned offset = 0; offset < 8; ++offset) {
    for (unsigned width = 1; width <= 64; ++width) {
      // Shifting a 64-bit value by 64 is undefined in C++, so the full width gets its mask without
      // a shift.
      const uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
      const uint64_t value = 0xA5C3'96F0'0FE1'7B2Dull & mask;
      BitWriter w;
      if (offset) w.write_bits(0xFF, offset);
      w.write_bits(value | ~mask, width);  // bits above the width are dropped
      w.write_bits(1, 1);
      const size_t total = offset + width + 1;
      ASSERT_EQ(w.bit_size(), total);
      // Zero bits fill up the last byte before the bytes are taken: offset 3 and width 6 give 10
      // bits in all, so 6 more are written.
      if (total % 8 != 0) w.write_bits(0, static_cast<unsigned>(8 - total % 8));
      const std::vector<uint8_t> bytes = std::move(w).take_bytes();

      BitReader r(bytes);
      if (offset) {
        ASSERT_EQ(r.read_bits(offset).value(), (1u << offset) - 1);
      }
      auto got = r.read_bits(width);
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got.value(), value) << "offset " << offset << " width " << width;
      EXPECT_EQ(r.read_bits(1).value(), 1u);
    }
  }
}

TEST(ConverterBits, ShortReadReportsItsWidthAndConsumesNothing) {
  const auto bytes = hex("AB CD");
  BitReader r(bytes);
  ASSERT_EQ(r.read_bits(4).value(), 0xAu);
  auto fail = r.read_u16();
  ASSERT_FALSE(fail.ok());
  EXPECT_EQ(fail.error(), CodecError::incomplete(16));
  EXPECT_EQ(r.remaining_bits(), 12u);

  uint8_t out[2];
  // The second argument is the width to report, not the amount to read: two bytes need 16 bits and
  // 12 are left, yet the error names 8.
  auto fail_bytes = r.read_bytes(out, 8);
  ASSERT_FALSE(fail_bytes.ok());
  EXPECT_EQ(fail_bytes.error(), CodecError::incomplete(8));
  EXPECT_EQ(r.skip_bytes(2, 96).error(), CodecError::incomplete(96));
  EXPECT_EQ(r.remaining_bits(), 12u);
  EXPECT_EQ(r.read_bits(12).value(), 0xBCDu);
}

TEST(ConverterBits, UnalignedByteRunsKeepTheirBits) {
  BitWriter w;
  w.write_bits(0xF, 4);
  w.write_bytes(hex("12 34"));
  w.write_zero_bytes(1);
  w.write_bits(0x5, 4);
  const auto bytes = std::move(w).take_bytes();
  // The leading nibble moves everything after it by four bits: F, 12 34, 00 and 5 come out as F1
  // 23 40 05.
  EXPECT_EQ(bytes, hex("F1 23 40 05"));

  BitReader r(bytes);
  ASSERT_EQ(r.read_bits(4).value(), 0xFu);
  uint8_t out[2];
  ASSERT_TRUE(r.read_bytes(out, 8).ok());
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  ASSERT_TRUE(r.skip_bytes(1, 8).ok());
  EXPECT_EQ(r.read_bits(4).value(), 0x5u);
  EXPECT_EQ(r.remaining_bits(), 0u);
}

}  // namespace
}  // namespace qel::converter
