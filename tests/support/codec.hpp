// The library's own codec as the message tests use it: an encoder must fill
// exactly the length its length function gave, and a decode expected to pass
// reports its error when it fails.
#pragma once

#include <gtest/gtest.h>

#include "messages/schema.hpp"
#include "support/wire_builder.hpp"

namespace qel::test {

template <class M> ByteVec encode(const M &m) {
  return messages::encode_message<ByteVec>(m);
}

template <class M> M decode_ok(const ByteVec &in) {
  M m;
  auto s = messages::decode_message(in, m);
  EXPECT_TRUE(s.ok()) << s.error().to_string();
  return m;
}

} // namespace qel::test
