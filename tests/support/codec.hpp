// The library's own codec as the message tests use it: a decode expected to
// pass reports its error when it fails, and a table of inputs expected to fail
// checks each one's description and path.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/schema.hpp"
#include "support/wire_builder.hpp"

namespace qel::test {

template <class M> ByteVec encode(const M &m) {
  return messages::encode_message<ByteVec>(m);
}

// A decoded message views the texts of its input. The inputs the tests decode
// are kept until the program ends, so that a message may outlive the buffer it
// was decoded from.
inline std::span<const uint8_t> keep(std::span<const uint8_t> in) {
  static std::deque<ByteVec> kept;
  return kept.emplace_back(in.begin(), in.end());
}
inline std::span<const uint8_t> keep(std::string_view in) {
  return keep(std::span(reinterpret_cast<const uint8_t *>(in.data()), in.size()));
}

template <class M> M decode_ok(const ByteVec &in) {
  M m;
  auto s = messages::decode_message(keep(in), m);
  EXPECT_TRUE(s.ok()) << s.error().to_string();
  return m;
}

struct DecodeFailure {
  const char *name;
  ByteVec wire;
  std::string description;
  std::vector<messages::PathEntry> path;
};

// Decodes each input as a whole `M`, which must fail as the case says.
template <class M> void expect_failures(const std::vector<DecodeFailure> &cases) {
  for (const auto &c : cases) {
    M m;
    auto s = messages::decode_message(c.wire, m);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().description, c.description) << c.name;
    EXPECT_EQ(s.error().path, c.path) << c.name;
  }
}

} // namespace qel::test
