/*
 * Checks that the version function and the exported datum give the same pointer and length, and
 * that freeing tolerates empty input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qelcore.h"

TEST(Version, FunctionAndDatumShareOneText) {
  uint32_t len = 0;
  uint8_t flag = 0;
  const uint8_t* text = qelcore_get_version(&len, &flag);
  EXPECT_EQ(len, 5u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(std::memcmp(text, "2.0.1", 5), 0);
  EXPECT_EQ(text, QEL_CORE_VERSION.text);
  EXPECT_EQ(QEL_CORE_VERSION.len, 5u);
  EXPECT_EQ(qelcore_get_version(&len, &flag), text);
  // The text is the build's project version, as the header states it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), len), QELCORE_VERSION_TEXT);
}

TEST(FreeBuffer, IgnoresNullAndEmpty) {
  qelcore_free_buffer(nullptr, 10);
  // A stack byte: really freeing it would corrupt the heap, so length 0 must do nothing.
  uint8_t placeholder = 0;
  qelcore_free_buffer(&placeholder, 0);
}
