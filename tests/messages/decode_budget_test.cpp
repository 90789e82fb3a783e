// The decoder's memory budget: everything decoding takes for a request (the
// arena's blocks, the heap rooms of long lists and maps, byte strings, the
// buffers of the sorts that fold a map's repeated keys while it is read)
// counts against the arena's budget, and a request that would pass it fails
// to decode, having taken no more than the budget.
#include <gtest/gtest.h>

#include <string>

#include "core/driver.hpp"
#include "messages/report.hpp"
#include "messages/rollback.hpp"
#include "messages/sale.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::ByteVec;
using test::cat;
using test::lfield;
using test::sfield;

// `count` copies of `part`.
ByteVec repeated(const ByteVec& part, size_t count) {
  ByteVec out;
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Report entries of distinct keys, each value holding three empty counter sets.
ByteVec report_entries(size_t count) {
  ByteVec out;
  const ByteVec value = lfield(2, cat({lfield(4, {}), lfield(5, {}), lfield(6, {})}));
  for (size_t i = 0; i < count; ++i) {
    const ByteVec entry = cat({sfield(1, std::to_string(i)), value});
    out = cat({out, lfield(5, entry)});
  }
  return out;
}

struct Case {
  const char* name;
  ByteVec bytes;
  size_t (*spent)(const ByteVec&, size_t budget, std::string& error);
};

// Decodes `in` as an M with an arena of `budget`: what it took, and the
// error's text when it failed.
template <class M>
size_t spent_decoding(const ByteVec& in, size_t budget, std::string& error) {
  Arena arena(budget);
  M m{};
  const DecodeResult r = decode_message(in, m, &arena);
  error = r.ok() ? "" : r.error().to_string();
  return arena.spent();
}

TEST(DecodeBudget, RefusesARequestThatWouldPassIt) {
  const Case cases[] = {
      // boxed values and short rooms in the arena, a long map room on the heap
      {"report of 2000 currencies", report_entries(2000), spent_decoding<ReportRequest>},
      // one long list room on the heap
      {"sale of 5000 empty lines", lfield(2, repeated(lfield(2, {}), 5000)), spent_decoding<SaleRequest>},
      // byte strings
      {"rollback target of 100000 bytes", lfield(2, lfield(10, ByteVec(100'000, 0x5A))),
       spent_decoding<RollbackRequest>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const size_t needed = c.spent(c.bytes, Arena::kUnlimited, error);
    ASSERT_EQ(error, "");
    ASSERT_GT(needed, 0u);
    EXPECT_EQ(c.spent(c.bytes, needed, error), needed);
    EXPECT_EQ(error, "");
    EXPECT_LE(c.spent(c.bytes, needed - 1, error), needed - 1);
    EXPECT_EQ(error.rfind("memory limit exceeded: the request needs more than its size allows", 0), 0u) << error;
  }
}

TEST(DecodeBudget, GrowsWithTheRequest) {
  EXPECT_EQ(core::decode_budget(0), size_t{1} << 20);
  EXPECT_EQ(core::decode_budget(1000), 128'000 + (size_t{1} << 20));
  EXPECT_EQ(core::decode_budget(Arena::kUnlimited / 64), Arena::kUnlimited);  // saturates
}

}  // namespace
}  // namespace qel::messages
