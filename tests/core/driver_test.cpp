// The frame every operation runs, seen through the C interface with the deposit.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "common/date_time.hpp"
#include "core/driver.hpp"
#include "messages/shared.hpp"
#include "qelcore.h"
#include "support/wire_builder.hpp"

namespace qel::core {
namespace {

using test::ByteVec;
using test::bytes;
using test::cat;
using test::lfield;
using test::sfield;
using test::vfield;

constexpr int64_t kOpened = 1'700'000'000;
// The last hour of the calendar's range, UTC: its local time leaves the range.
constexpr int64_t kLastHour = (kMaxDay + 1) * 86400 - 3600;

// Encodes a timestamp message, leaving out zero fields as proto3 does; {0, 0} therefore gives an
// empty payload. Whether the time is present at all is decided by the caller, who wraps this
// payload in a field or does not.
ByteVec timestamp(int64_t seconds, int32_t nanos) {
  ByteVec out;
  if (seconds != 0) out = vfield(1, static_cast<uint64_t>(seconds));
  // Widening through int64_t extends the sign, which is how protobuf encodes a negative int32:
  // nanos of -1 goes out as a varint of 64 one bits.
  if (nanos != 0) out = cat({out, vfield(2, static_cast<uint64_t>(static_cast<int64_t>(nanos)))});
  return out;
}

// Describes a deposit request by the parts the common checks look at. The defaults pass them all,
// so a case changes only what it is about and a refusal can be put down to that change.
struct Shape {
  bool header = true;
  std::string cashier = "Иванова";
  std::string currency = "BYN";
  std::optional<std::pair<int64_t, int32_t>> at = std::pair<int64_t, int32_t>{kOpened + 60, 0};
  std::vector<std::string> currencies = {"BYN"};
  bool shift = true;
  std::optional<std::pair<int64_t, int32_t>> opened = std::pair<int64_t, int32_t>{kOpened, 0};
  // Unset means an open shift. Presence alone closes it: even a closing time of zero seconds is
  // refused as a closed shift.
  std::optional<std::pair<int64_t, int32_t>> closed;
};

// Builds the request from the inside out, since a length-delimited field needs its finished
// contents. Parts switched off in the shape are omitted entirely, not sent empty.
ByteVec deposit_request(const Shape& s) {
  ByteVec header = cat({sfield(1, s.cashier), sfield(2, s.currency), vfield(4, 7)});
  if (s.at) header = cat({header, lfield(3, timestamp(s.at->first, s.at->second))});
  ByteVec doc = vfield(2, 100);
  if (s.header) doc = cat({lfield(1, header), doc});
  ByteVec shift;
  if (s.opened) shift = lfield(1, timestamp(s.opened->first, s.opened->second));
  if (s.closed) shift = cat({shift, lfield(2, timestamp(s.closed->first, s.closed->second))});
  ByteVec ctx;
  for (const auto& c : s.currencies) ctx = cat({ctx, sfield(1, c)});
  // With neither opening nor closing time the shift is still sent, as an empty message. That is
  // how NoOpening differs from NoShift, though both end in the same key.
  if (s.shift) ctx = cat({ctx, lfield(3, shift)});
  ctx = cat({ctx, vfield(4, 12), vfield(6, 99)});
  // The attributes are empty but present; without the field the request would stop at the
  // missing-part check and never reach the common checks.
  return cat({lfield(1, ctx), lfield(2, doc), lfield(3, {})});
}

struct Reply {
  uint8_t status;
  ByteVec bytes;
  std::string err;  // what went to standard error

  // Skips the tag and the single length byte in front of the key. One length byte is enough only
  // for keys under 128 bytes. Replies of two bytes or fewer give an empty string.
  std::string key() const {  // the key of an error reply
    return bytes.size() > 2 ? std::string(bytes.begin() + 2, bytes.begin() + 2 + bytes[1]) : "";
  }
};

// Makes one call through the C interface and takes its result apart. Standard error is captured
// around the call alone, and the returned buffer is copied before it goes back to the library with
// the length it came with.
Reply call_deposit(const ByteVec& req) {
  uint8_t* out = nullptr;
  size_t len = 0;
  testing::internal::CaptureStderr();
  const uint8_t status = qelcore_create_deposit(req.data(), req.size(), &out, &len);
  Reply r{status, {}, testing::internal::GetCapturedStderr()};
  // Stays null when the request could not be decoded, as the out-parameters are then not written;
  // the reply's bytes are empty in that case.
  if (out != nullptr) {
    r.bytes.assign(out, out + len);
    qelcore_free_buffer(out, len);
  }
  return r;
}

TEST(Driver, EmptyRequestMissesItsDocument) {
  const Reply r = call_deposit({});
  EXPECT_EQ(r.status, QELCORE_ERROR);
  EXPECT_EQ(r.err, "Missing $req.doc\n");
  // 68 = 2 + 24 + 2 + 40: a tag and length before the key (0x18 is 24), then a tag and length
  // before the message (0x28 is 40, being 19 Cyrillic letters of two bytes and two blanks).
  ASSERT_EQ(r.bytes.size(), 68u);
  EXPECT_EQ(r.bytes[0], 0x0A);
  EXPECT_EQ(r.bytes[1], 0x18);
  EXPECT_EQ(r.key(), "qel.core.input.malformed");
  EXPECT_EQ(r.bytes[26], 0x12);
  EXPECT_EQ(r.bytes[27], 0x28);
  EXPECT_EQ(std::string(r.bytes.begin() + 28, r.bytes.end()), "Ошибка входных данных");
  // A null request pointer with length 0 is the same empty request.
  uint8_t* out = nullptr;
  size_t len = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(qelcore_create_deposit(nullptr, 0, &out, &len), QELCORE_ERROR);
  testing::internal::GetCapturedStderr();
  qelcore_free_buffer(out, len);
}

TEST(Driver, OnlyTheFirstMissingPartIsReported) {
  // Empty payloads still count as present parts. The document is looked for first: the last
  // request below lacks both the document and the attributes, and only the document is named.
  const ByteVec ctx = lfield(1, {}), doc = lfield(2, {}), attrs = lfield(3, {});
  EXPECT_EQ(call_deposit(cat({doc, attrs})).err, "Missing $req.ctx\n");
  EXPECT_EQ(call_deposit(cat({ctx, doc})).err, "Missing $req.attrs\n");
  EXPECT_EQ(call_deposit(cat({ctx, attrs})).err, "Missing $req.doc\n");
  EXPECT_EQ(call_deposit(cat({ctx})).err, "Missing $req.doc\n");
}

// The out-parameters start with recognisable values to show that this status leaves them
// unwritten. A caller therefore gets no buffer to free, unlike with an error reply.
TEST(Driver, UndecodableRequestLeavesOutParametersAlone) {
  uint8_t sentinel = 0;
  uint8_t* out = &sentinel;
  size_t len = 12345;
  // The deposit's sum as a length-delimited field.
  const ByteVec req = lfield(2, lfield(2, bytes({1})));
  testing::internal::CaptureStderr();
  EXPECT_EQ(qelcore_create_deposit(req.data(), req.size(), &out, &len), QELCORE_UNDECODABLE);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, &sentinel);
  EXPECT_EQ(len, 12345u);
  EXPECT_EQ(err,
            "Error decoding input: invalid wire type: LengthDelimited (expected Varint) "
            "(Deposit.sum, DepositRequest.doc)\n");
}

// These pointer and length pairs cannot describe real memory, so the refusal has to come from
// arithmetic on the two values, before a byte is read. For example, the highest address with
// length 2 runs past the end. The same table goes through each listed entry point, as each takes
// the raw pair itself.
TEST(Driver, RequestThatNamesNoBytesIsRefusedUnread) {
  static const uint8_t kOne = 0x0A;
  struct Case {
    const uint8_t* req;
    size_t len;
    std::string line;
  };
  const std::vector<Case> cases = {
      {nullptr, 1, "Error decoding input: null request of non-zero length\n"},
      {nullptr, SIZE_MAX, "Error decoding input: null request of non-zero length\n"},
      {&kOne, SIZE_MAX,
       "Error decoding input: request length passes the end of the address space\n"},
      {reinterpret_cast<const uint8_t*>(UINTPTR_MAX), 2,
       "Error decoding input: request length passes the end of the address space\n"},
  };
  for (auto fn : {qelcore_create_deposit, qelcore_create_withdraw, qelcore_create_ch_withdraw,
                  qelcore_create_sale, qelcore_create_refund, qelcore_create_rollback,
                  qelcore_create_report, qelcore_register_order}) {
    for (const auto& c : cases) {
      uint8_t sentinel = 0;
      uint8_t* out = &sentinel;
      size_t len = 12345;
      testing::internal::CaptureStderr();
      EXPECT_EQ(fn(c.req, c.len, &out, &len), QELCORE_UNDECODABLE);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
      EXPECT_EQ(out, &sentinel);
      EXPECT_EQ(len, 12345u);
    }
  }
}

// The path in brackets runs from the innermost field outwards to the request. The bytes are
// minimal: 0x0A 0x05 announces five bytes where one follows, 0x10 0x00 sends field 2 as a varint,
// and 0x10 0x80 ends on a byte whose top bit promises another.
TEST(Driver, DecodingFailuresOfEachPart) {
  struct Case {
    ByteVec request;
    std::string line;
  };
  const std::vector<Case> cases = {
      {bytes({0x0A, 0x05, 0x08}), "buffer underflow (DepositRequest.context)"},
      {bytes({0x10, 0x00}), "invalid wire type: Varint (expected LengthDelimited) (DepositRequest.doc)"},
      {lfield(1, lfield(3, lfield(1, bytes({0x10, 0x80})))),
       "invalid varint (Timestamp.nanos, ShiftContext.opened_at, Context.shift_ctx, DepositRequest.context)"},
      {lfield(3, lfield(1, bytes({0x10, 0x80}))),
       "invalid varint (DocumentAttributeValue.count, CashInOutAttributes.cash, DepositRequest.attrs)"},
      {lfield(2, lfield(1, lfield(2, bytes({0xFF})))),
       "invalid string value: data is not UTF-8 encoded (Header.currency, Deposit.header, DepositRequest.doc)"},
  };
  for (const auto& c : cases) {
    const Reply r = call_deposit(c.request);
    EXPECT_EQ(r.status, QELCORE_UNDECODABLE);
    EXPECT_EQ(r.err, "Error decoding input: " + c.line + "\n");
  }
}

// Cases that break two rules at once fix the order: header before shift, cashier before currency,
// shift before document time, and an opening time out of range before a missing document time.
// Reordering the checks would change which key a caller sees.
TEST(Driver, CommonChecksInOrderAndAtTheirBoundaries) {
  using P = std::pair<int64_t, int32_t>;
  struct Case {
    const char* name;
    Shape shape;
    const char* key;  // nullptr: the checks pass
  };
  // 32 letters but 64 bytes: the cashier limit counts characters, so this passes and one more
  // letter fails.
  const std::string cyrillic32 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "Ж";
    return s;
  }();
  const auto with = [](auto f) {
    Shape s;
    f(s);
    return s;
  };
  // The shift's span is compared down to the nanosecond and includes its end: 86,400 seconds after
  // the opening passes with equal nanos, and one nanosecond more is refused.
  const std::vector<Case> cases = {
      {"Valid", Shape{}, nullptr},
      {"AtEqualsOpening", with([](Shape& s) { s.at = P{kOpened, 0}; }), nullptr},
      {"Exactly24h", with([](Shape& s) { s.at = P{kOpened + 86400, 0}; }), nullptr},
      {"Exactly24hSameNanos",
       with([](Shape& s) { s.opened = P{kOpened, 5}; s.at = P{kOpened + 86400, 5}; }), nullptr},
      {"OneNanoPast24h", with([](Shape& s) { s.at = P{kOpened + 86400, 1}; }), "qel.core.receipt.shift.24h"},
      {"OneNanoBeforeOpening",
       with([](Shape& s) { s.opened = P{kOpened, 1}; s.at = P{kOpened, 0}; }), "qel.core.receipt.system.time"},
      {"Cashier32Cyrillic", with([&](Shape& s) { s.cashier = cyrillic32; }), nullptr},
      {"Cashier33Cyrillic", with([&](Shape& s) { s.cashier = cyrillic32 + "Ж"; }),
       "qel.core.receipt.header.cashier.length"},
      {"Cashier33Ascii", with([](Shape& s) { s.cashier = std::string(33, 'a'); }),
       "qel.core.receipt.header.cashier.length"},
      {"CurrencyLowerCase", with([](Shape& s) { s.currency = "byn"; }), "qel.core.receipt.currency"},
      {"CurrencyTrailingBlank", with([](Shape& s) { s.currency = "BYN "; }), "qel.core.receipt.currency"},
      {"NoCurrencies", with([](Shape& s) { s.currencies.clear(); }), "qel.core.receipt.currency"},
      {"CashierBeforeCurrency",
       with([](Shape& s) { s.cashier = std::string(33, 'a'); s.currency = "x"; }),
       "qel.core.receipt.header.cashier.length"},
      {"NoHeader", with([](Shape& s) { s.header = false; s.shift = false; }), "qel.core.receipt.header.missing"},
      {"NoShift", with([](Shape& s) { s.shift = false; }), "qel.core.receipt.shift.closed"},
      {"NoOpening", with([](Shape& s) { s.opened.reset(); }), "qel.core.receipt.shift.closed"},
      {"ClosedAtZero", with([](Shape& s) { s.closed = P{0, 0}; }), "qel.core.receipt.shift.closed"},
      {"NoTime", with([](Shape& s) { s.at.reset(); }), "qel.core.receipt.header.datetime"},
      {"ShiftBeforeTime", with([](Shape& s) { s.at.reset(); s.closed = P{1, 0}; }),
       "qel.core.receipt.shift.closed"},
      // Times outside the calendar's range are refused, never converted.
      {"OpeningFarFuture", with([](Shape& s) { s.opened = P{INT64_MAX, 0}; }), "qel.core.receipt.system.time"},
      {"OpeningFarPast", with([](Shape& s) { s.opened = P{INT64_MIN, 0}; }), "qel.core.receipt.system.time"},
      {"BadOpeningBeforeMissingTime",
       with([](Shape& s) { s.opened = P{INT64_MAX, 0}; s.at.reset(); }), "qel.core.receipt.system.time"},
      {"NegativeNanos", with([](Shape& s) { s.at = P{kOpened + 60, -1}; }), "qel.core.receipt.system.time"},
      {"LeapNanosOutsideLeapSecond",
       with([](Shape& s) { s.at = P{kOpened + 60, 1'500'000'000}; }), "qel.core.receipt.system.time"},
      {"LeapNanosInLastSecondOfMinute",
       with([](Shape& s) { s.at = P{kOpened + 39, 1'500'000'000}; }), nullptr},  // 1,700,000,039 ends a minute
      {"TimeLocalPastLastYear",
       with([](Shape& s) { s.opened = P{kLastHour, 0}; s.at = P{kLastHour, 0}; }),
       "qel.core.receipt.system.time"},
  };
  for (const auto& c : cases) {
    const Reply r = call_deposit(deposit_request(c.shape));
    if (c.key == nullptr) {
      EXPECT_EQ(r.status, QELCORE_OK) << c.name << ": " << r.key();
    } else {
      EXPECT_EQ(r.status, QELCORE_ERROR) << c.name;
      EXPECT_EQ(r.key(), c.key) << c.name;
    }
    // Refusals by these checks are told in the reply alone; nothing goes to standard error, unlike
    // a missing part or a decoding failure.
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// An empty result still yields a non-null pointer, which the caller frees like any other, with
// length 0. The starting values, null and 7, show that both out-parameters are written.
TEST(Driver, EmptyBufferIsHandedOverAsPlaceholder) {
  uint8_t* out = nullptr;
  size_t len = 7;
  hand_over(OwnedBytes{}, &out, &len);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(len, 0u);
  qelcore_free_buffer(out, len);
}

// A request declares its required parts; one without diagnostic lines (as
// the report's context and closing time) is refused without writing any.
struct SilentRequest {
  std::optional<messages::Context> context;
  std::optional<messages::Timestamp> close_at;
};

}  // namespace
}  // namespace qel::core

// Written at global scope because the template and the request type live in different namespaces.
// It has to stand before the first use of the schema for this type, or the primary template would
// be instantiated instead.
template <>
struct qel::messages::Schema<qel::core::SilentRequest> {
  using R = qel::core::SilentRequest;
  static constexpr std::string_view name = "SilentRequest";
  static constexpr auto fields =
      std::make_tuple(field<1>("context", &R::context), field<2>("close_at", &R::close_at));
  // Each part is given by its member alone, with no line to print, which is what keeps the refusal
  // silent.
  static constexpr auto required =
      std::make_tuple(required_part(&R::context), required_part(&R::close_at));
};

namespace qel::core {
namespace {

// Fills the parts one at a time: the answer stays false until both are there. Default-constructed
// parts suffice, as presence is checked and not contents.
TEST(Driver, RequiredPartsWithoutDiagnosticLines) {
  SilentRequest r;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parts_present(r));
  r.context.emplace();
  EXPECT_FALSE(parts_present(r));
  r.close_at.emplace();
  EXPECT_TRUE(parts_present(r));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace qel::core
