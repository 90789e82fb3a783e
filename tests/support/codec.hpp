// The library's own codec as the message tests use it: an encoder must fill
// exactly the length its length function gave, and a decode expected to pass
// reports its error when it fails.
#pragma once

#include <gtest/gtest.h>

#include "messages/schema.hpp"
#include "support/wire_builder.hpp"

namespace qel::test {

template <class M> ByteVec encode(const M &m) {
  ByteVec out(messages::encoded_len(m));
  messages::Writer w(out.data(), out.size());
  messages::encode_fields(m, w);
  EXPECT_EQ(w.left(), 0u);
  return out;
}

template <class M> M decode_ok(const ByteVec &in) {
  M m;
  auto s = messages::decode_message(in.data(), in.size(), m);
  EXPECT_TRUE(s.ok()) << s.error().to_string();
  return m;
}

} // namespace qel::test
