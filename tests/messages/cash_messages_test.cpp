// The cash requests, documents and responses on the wire. Requests are
// assembled by hand; the full responses come through the C interface.
#include <gtest/gtest.h>

#include "messages/cash.hpp"
#include "qelcore.h"
#include "support/codec.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::bytes;
using test::ByteVec;
using test::decode_ok;
using test::encode;
using test::cat;
using test::key;
using test::lfield;
using test::sfield;
using test::varint;
using test::vfield;

const ByteVec kMinusOne = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});

TEST(CashMessages, DocumentDecoding) {
  const ByteVec header = cat({sfield(1, "A"), sfield(2, "BYN")});

  const auto negative = decode_ok<DepositRequest>(lfield(2, cat({key(2, 0), kMinusOne})));
  ASSERT_TRUE(negative.doc);
  EXPECT_EQ(negative.doc->sum, -1);

  // Only a sum, no header: decodes (the operation then lacks its header).
  const auto no_header = decode_ok<DepositRequest>(bytes({0x12, 0x03, 0x10, 0x88, 0x27}));
  EXPECT_EQ(no_header.doc, (Deposit{std::nullopt, 5000}));

  // Two occurrences of the document merge into one.
  const auto merged =
      decode_ok<DepositRequest>(cat({lfield(2, lfield(1, header)), lfield(2, vfield(2, 7))}));
  ASSERT_TRUE(merged.doc && merged.doc->header);
  EXPECT_EQ(merged.doc->header->cashier, "A");
  EXPECT_EQ(merged.doc->sum, 7);

  // An empty header is present with empty texts and no time.
  const auto empty_header = decode_ok<CardHolderWithdrawRequest>(lfield(2, lfield(1, {})));
  EXPECT_EQ(empty_header.doc->header, Header{});

  // An unknown field of the document is skipped and not echoed.
  const auto unknown =
      decode_ok<WithdrawRequest>(lfield(2, cat({lfield(1, header), sfield(7, "x"), vfield(2, 5)})));
  EXPECT_EQ(encode(*unknown.doc), cat({lfield(1, header), vfield(2, 5)}));

  // A zero sum is not written in the echo.
  EXPECT_EQ(encode(Deposit{Header{}, 0}), bytes({0x0A, 0x00}));

  // An empty counter part is present and empty.
  const auto attrs = decode_ok<DepositRequest>(bytes({0x1A, 0x00}));
  EXPECT_EQ(attrs.attrs, CashInOutAttributes{});
}

TEST(CashMessages, DecodingFailuresAndTheirPaths) {
  const std::vector<test::DecodeFailure> cases = {
      {"DocAsVarint",
       vfield(2, 1),
       "invalid wire type: Varint (expected LengthDelimited)",
       {{"WithdrawRequest", "doc"}}},
      {"DocLengthPastEnd",
       bytes({0x12, 0x05, 0x10, 0x01}),
       "buffer underflow",
       {{"WithdrawRequest", "doc"}}},
      {"SumAsLengthDelimited",
       lfield(2, lfield(2, {0x01})),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"Withdraw", "sum"}, {"WithdrawRequest", "doc"}}},
      {"BadHeaderText",
       lfield(2, lfield(1, lfield(1, {0xFF}))),
       "invalid string value: data is not UTF-8 encoded",
       {{"Header", "cashier"}, {"Withdraw", "header"}, {"WithdrawRequest", "doc"}}},
  };
  test::expect_failures<WithdrawRequest>(cases);
}

// A deposit of `sum` BYN by cashier "A" at 1,700,000,000 s (number 5) into a
// register with no BYN entry (device 1, next document 6) and an empty counter.
ByteVec deposit_request(int64_t sum) {
  const ByteVec header =
      cat({sfield(1, "A"), sfield(2, "BYN"), lfield(3, vfield(1, 1'700'000'000)), vfield(4, 5)});
  ByteVec doc = lfield(1, header);
  if (sum != 0) doc = cat({doc, vfield(2, static_cast<uint64_t>(sum))});
  const ByteVec shift = lfield(1, vfield(1, 1'699'990'000));
  const ByteVec ctx = cat({sfield(1, "BYN"), lfield(3, shift), vfield(4, 6), vfield(6, 1)});
  return cat({lfield(1, ctx), lfield(2, doc), lfield(3, {})});
}

// The deposit document of deposit_request: local time 2023-11-15 01:13:20.
ByteVec deposit_document(const ByteVec& amount) {
  return cat({bytes({0x0B, 0x00, 0x00, 0x00, 0x01, 0x41}), ByteVec(19, 0),
              bytes({0x00, 0x00, 0x00, 0x06, 0x0B, 0x0F, 0x17, 0x01, 0x0D, 0x14, 0x42, 0x59, 0x4E}),
              amount, ByteVec(12, 0)});
}

ByteVec call_deposit(const ByteVec& req) {
  uint8_t* out = nullptr;
  size_t len = 0;
  EXPECT_EQ(qelcore_create_deposit(req.data(), req.size(), &out, &len), QELCORE_OK);
  ByteVec bytes(out, out + len);
  qelcore_free_buffer(out, len);
  return bytes;
}

const ByteVec kEchoedHeader = bytes({0x0A, 0x12, 0x0A, 0x01, 0x41, 0x12, 0x03, 0x42, 0x59, 0x4E,
                                     0x1A, 0x06, 0x08, 0x80, 0xE2, 0xCF, 0xAA, 0x06, 0x20, 0x05});

TEST(CashMessages, DepositResponseBytes) {
  const ByteVec expected = cat({
      bytes({0x0A, 0x0A, 0x0A, 0x03, 0x42, 0x59, 0x4E, 0x12, 0x03, 0x08, 0x88, 0x27}),
      bytes({0x12, 0x07, 0x0A, 0x05, 0x08, 0x88, 0x27, 0x10, 0x01}),
      bytes({0x1A, 0x17}),
      kEchoedHeader,
      bytes({0x10, 0x88, 0x27}),
      bytes({0x22, 0x38}),
      deposit_document(bytes({0x00, 0x00, 0x00, 0x00, 0x32, 0x00})),
      bytes({0x30, 0x88, 0x27}),
  });
  const ByteVec got = call_deposit(deposit_request(5000));
  EXPECT_EQ(got.size(), 107u);
  EXPECT_EQ(got, expected);
}

TEST(CashMessages, ZeroDepositWritesNoSumAndNoTotal) {
  const ByteVec expected = cat({
      bytes({0x0A, 0x05, 0x0A, 0x03, 0x42, 0x59, 0x4E}),  // BYN entry, both totals 0
      bytes({0x12, 0x04, 0x0A, 0x02, 0x10, 0x01}),        // count 1, sum 0
      bytes({0x1A, 0x14}),
      kEchoedHeader,
      bytes({0x22, 0x38}),
      deposit_document(ByteVec(6, 0)),
  });
  EXPECT_EQ(call_deposit(deposit_request(0)), expected);
}

}  // namespace
}  // namespace qel::messages
