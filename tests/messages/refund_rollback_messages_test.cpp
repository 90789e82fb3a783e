// The refund and rollback messages on the wire: the byte forms of the computed
// sums and of the rollback's fields, merging, and the error paths.
#include "messages/refund.hpp"
#include "messages/rollback.hpp"

#include <gtest/gtest.h>

#include "support/codec.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::bytes;
using test::ByteVec;
using test::cat;
using test::decode_ok;
using test::encode;
using test::lfield;
using test::sfield;
using test::vfield;

const ByteVec kBYN = bytes({0x42, 0x59, 0x4E});

TEST(RefundRollbackMessages, EncodedForms) {
  Refund refund;
  refund.calculations = RefundCalculations{1500, {{"BYN", {1500, 0, 0}}}};
  RefundCalculations zero_entry;
  zero_entry.payments["BYN"] = {};
  Rollback rollback{std::nullopt, {0x0E}, 10, -1, {}, {0x01, 0x02}, {0x03}};
  RefundResponse no_total;
  no_total.total = 0;

  EXPECT_EQ(encode(refund), cat({bytes({0xA2, 0x06, 0x0F, 0x08, 0xDC, 0x0B, 0x12, 0x0A, 0x0A, 0x03}),
                                 kBYN, bytes({0x12, 0x03, 0x08, 0xDC, 0x0B})}));
  EXPECT_EQ(encode(zero_entry), cat({bytes({0x12, 0x05, 0x0A, 0x03}), kBYN}));
  // A negative sum takes ten bytes; an empty uid is not written.
  EXPECT_EQ(encode(rollback),
            bytes({0x52, 0x01, 0x0E, 0x58, 0x0A, 0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xFF, 0xFF, 0x01, 0x9A, 0x03, 0x02, 0x01, 0x02, 0xA2, 0x03, 0x01, 0x03}));
  EXPECT_EQ(encode(no_total), ByteVec{});
}

TEST(RefundRollbackMessages, Decoding) {
  // An entry without a value holds three zeros; a second entry of the same
  // currency replaces the first whole; two calculations merge.
  const auto refund = decode_ok<RefundRequest>(lfield(
      2, cat({lfield(100, cat({vfield(1, 7), lfield(2, cat({sfield(1, "BYN"), lfield(2, vfield(2, 5))}))})),
              lfield(100, cat({lfield(2, cat({sfield(1, "BYN"), lfield(2, vfield(1, 3))})),
                               lfield(2, sfield(1, "USD"))})),
              lfield(20, {}), lfield(20, vfield(2, 4))})));
  ASSERT_TRUE(refund.doc && refund.doc->calculations);
  EXPECT_EQ(refund.doc->calculations->sum, 7);
  EXPECT_EQ(refund.doc->calculations->payments,
            (RefundPaymentsMap{{"BYN", {3, 0, 0}}, {"USD", {}}}));
  ASSERT_EQ(refund.doc->payments.size(), 2u);
  EXPECT_EQ(refund.doc->payments[1].sum, 4);

  // The target number keeps the low 32 bits; an empty uid is empty; byte
  // strings keep the last occurrence.
  const auto rollback = decode_ok<RollbackRequest>(lfield(
      2, cat({vfield(11, 4'294'967'306u), lfield(50, {}), lfield(51, {0x01}), lfield(51, {0x02, 0x03}),
              lfield(1, sfield(2, "BYN"))})));
  ASSERT_TRUE(rollback.doc);
  EXPECT_EQ(rollback.doc->target_number, 10u);
  EXPECT_TRUE(rollback.doc->uid.empty());
  EXPECT_EQ(rollback.doc->signature, bytes({0x02, 0x03}));
  EXPECT_EQ(rollback.doc->header->currency, "BYN");
}

TEST(RefundRollbackMessages, DecodingFailuresAndTheirPaths) {
  const std::vector<test::DecodeFailure> refunds = {
      {"CardAsText",
       lfield(2, lfield(100, lfield(2, cat({sfield(1, "BYN"), lfield(2, sfield(2, "x"))})))),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"RefundPaymentsCalculations", "card"},
        {"RefundCalculations", "payments"},
        {"Refund", "calculations"},
        {"RefundRequest", "doc"}}},
      {"SumAsText",
       lfield(2, lfield(100, sfield(1, "1"))),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"RefundCalculations", "sum"}, {"Refund", "calculations"}, {"RefundRequest", "doc"}}},
  };
  test::expect_failures<RefundRequest>(refunds);
  const std::vector<test::DecodeFailure> rollbacks = {
      {"TargetAsVarint",
       lfield(2, vfield(10, 1)),
       "invalid wire type: Varint (expected LengthDelimited)",
       {{"Rollback", "target"}, {"RollbackRequest", "doc"}}},
      {"PubKeyPastEnd",
       lfield(2, bytes({0xA2, 0x03, 0x05, 0x00})),
       "buffer underflow",
       {{"Rollback", "pub_key"}, {"RollbackRequest", "doc"}}},
      {"AttrsAsVarint",
       vfield(3, 0),
       "invalid wire type: Varint (expected LengthDelimited)",
       {{"RollbackRequest", "attrs"}}},
  };
  test::expect_failures<RollbackRequest>(rollbacks);
}

}  // namespace
}  // namespace qel::messages
