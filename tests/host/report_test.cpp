// The end-of-shift report as a host drives it: requests built and responses
// parsed with the classes generated from the published schema.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "converter/docs.hpp"
#include "qelcore.h"
#include "qelcore.pb.h"

namespace {

// What one call leaves behind. `reply` holds raw encoded bytes, a ReportResponse or an ErrorReply
// depending on `status`, and stays empty when the status is QELCORE_UNDECODABLE.
struct Call {
  uint8_t status = 0;
  std::string reply;
  std::string err;  // what went to standard error
};

Call call_report(const qelcore::ReportRequest& req) {
  const std::string bytes = req.SerializeAsString();
  uint8_t* out = nullptr;
  size_t len = 0;
  Call c;
  // Only the library call sits between capture and release, so `err` holds nothing printed by the
  // test itself. gtest allows one stderr capture at a time, so each capture has to be ended before
  // the next call starts one.
  testing::internal::CaptureStderr();
  c.status = qelcore_create_report(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   &out, &len);
  c.err = testing::internal::GetCapturedStderr();
  // An error status also brings a reply buffer; only QELCORE_UNDECODABLE is treated as bringing
  // none, and then `out` and `len` are not read.
  if (c.status != QELCORE_UNDECODABLE) {
    // The bytes are copied by length, since a reply may contain zeros, and before the buffer goes
    // back to the library that allocated it.
    c.reply.assign(reinterpret_cast<const char*>(out), len);
    qelcore_free_buffer(out, len);
  }
  return c;
}

// Meant for a reply whose status is already known to be QELCORE_ERROR. The checks here don't stop
// the test: a reply that fails to parse is recorded as a failure and whatever key was read is
// still returned.
std::string key_of(const Call& c) {
  qelcore::ErrorReply reply;
  EXPECT_TRUE(reply.ParseFromString(c.reply));
  EXPECT_FALSE(reply.message().empty());
  return reply.key();
}

// The shift of the worked example: opened at 1,700,000,000 s, closed 50,000 s
// later, nothing in the register, no counters.
qelcore::ReportRequest example_request() {
  qelcore::ReportRequest req;
  auto* ctx = req.mutable_context();
  ctx->add_currencies("BYN");
  ctx->set_tax_number(123'456'789);
  ctx->set_device_id(42);
  ctx->set_next_shift_number(7);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(1'700'000'000);
  (*shift->mutable_attrs())["BYN"].set_income(5'000);
  req.mutable_close_at()->set_seconds(1'700'050'000);
  req.set_first_sale(1);
  req.set_last_sale(10);
  return req;
}

TEST(HostReport, EmptyShiftIsTheDefaultBlockOnly) {
  const Call c = call_report(example_request());
  ASSERT_EQ(c.status, QELCORE_OK);
  EXPECT_EQ(c.err, "");
  // Integers are big-endian: 123,456,789 is 07 5B CD 15. Times are month, day, year less 2000,
  // hour, minute, second at UTC+3: 22:13:20 UTC on 14 November 2023 becomes 0B 0F 17 01 0D 14, the
  // 15th at 01:13:20. "BYN" needs a literal of its own, because B is a hex digit and would be
  // absorbed into the \x01 escape before it.
  const char head[] =
      "\x0F"
      "\x07\x5B\xCD\x15"
      "\x00\x00\x00\x2A"
      "\x0B\x0F\x17\x01\x0D\x14"
      "\x0B\x0F\x17\x0F\x06\x28"
      "\x00\x07"
      "\x00\x00"
      "\x00\x00\x00\x01"
      "\x00\x00\x00\x0A"
      "\x01"
      "BYN";
  // The explicit length keeps the zeros inside `head` and drops the terminator: 37 bytes, plus 105
  // zeros, make 142. The shift's income of 5,000 therefore leaves no trace in the document.
  const std::string doc = std::string(head, sizeof head - 1) + std::string(105, '\0');
  ASSERT_EQ(doc.size(), 142u);
  // The response is a single protobuf field: tag 0A is field 1, length-delimited, and 8E 01 is the
  // varint for 14 + 1 * 128 = 142.
  EXPECT_EQ(c.reply, std::string("\x0A\x8E\x01", 3) + doc);
  qelcore::ReportResponse resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));
  EXPECT_EQ(resp.bin(), doc);
}

// The mutable accessors create whatever is absent, so calling this on a request without a shift
// would add an empty one.
qelcore::ShiftContext* shift_of(qelcore::ReportRequest& r) {
  return r.mutable_context()->mutable_shift_ctx();
}

TEST(HostReport, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    void (*change)(qelcore::ReportRequest&);
    const char* key;
    const char* err;  // the whole standard error output
  };
  // Each change is applied to the request that the test above shows to be accepted, so the refusal
  // comes from that change alone. Cases with two defects pin which one is reported.
  const Case cases[] = {
      {"no context", [](qelcore::ReportRequest& r) { r.clear_context(); },
       "qel.core.input.malformed", ""},
      {"no closing time", [](qelcore::ReportRequest& r) { r.clear_close_at(); },
       "qel.core.input.malformed", ""},
      {"no context before no closing time",
       [](qelcore::ReportRequest& r) {
         r.clear_context();
         r.clear_close_at();
       },
       "qel.core.input.malformed", ""},
      {"no shift", [](qelcore::ReportRequest& r) { r.mutable_context()->clear_shift_ctx(); },
       "qel.core.shift.closed", ""},
      {"negative cash left",
       [](qelcore::ReportRequest& r) { (*shift_of(r)->mutable_attrs())["BYN"].set_cash_in(-1); },
       "qel.core.shift.cash-in", ""},
      {"closed shift", [](qelcore::ReportRequest& r) { shift_of(r)->mutable_closed_at(); },
       "qel.core.shift.closed", ""},
      {"closed shift with cash left",
       [](qelcore::ReportRequest& r) {
         // Touching the field is enough to mark it present, with a time of zero. The shift is now
         // both closed and holding 3 USD, and the expected key shows that the cash is reported
         // first.
         shift_of(r)->mutable_closed_at();
         (*shift_of(r)->mutable_attrs())["USD"].set_cash_in(3);
       },
       "qel.core.shift.cash-in", ""},
      {"never opened", [](qelcore::ReportRequest& r) { shift_of(r)->clear_opened_at(); },
       "qel.core.shift.closed", ""},
      {"opening outside the calendar",
       [](qelcore::ReportRequest& r) { shift_of(r)->mutable_opened_at()->set_seconds(INT64_MAX); },
       "qel.core.receipt.system.time", ""},
      {"closing with negative nanoseconds",
       [](qelcore::ReportRequest& r) { r.mutable_close_at()->set_nanos(-1); },
       "qel.core.receipt.system.time", ""},
      // 2255-12-31 21:00:00 UTC is 2256-01-01 00:00 local: the document holds no such year.
      {"local closing year after 2255",
       [](qelcore::ReportRequest& r) { r.mutable_close_at()->set_seconds(9'025'246'800); },
       "qel.core.shift.bin",
       "Failed to serialize Report: InvalidParam(\"Year out of range: 2256\")\n"},
      {"four-byte currency with counters",
       [](qelcore::ReportRequest& r) {
         (*r.mutable_attrs())["EURO"].mutable_deposits()->mutable_cash()->set_count(1);
       },
       "qel.core.shift.bin",
       "Failed to serialize Report: InvalidParam(\"Invalid currency name\")\n"},
  };
  // The request is rebuilt on each pass, so no change carries over into the next case.
  for (const Case& k : cases) {
    auto req = example_request();
    k.change(req);
    const Call c = call_report(req);
    // A wrong status ends the whole test here, because key_of would otherwise read a successful
    // response as an ErrorReply.
    ASSERT_EQ(c.status, QELCORE_ERROR) << k.name;
    EXPECT_EQ(key_of(c), k.key) << k.name;
    EXPECT_EQ(c.err, k.err) << k.name;
  }
}

// Indexing the map is enough to insert an empty EURO entry. The same code with a count of 1 is
// refused in the table above; here the document keeps the 142 bytes of the empty shift, so no
// block was added.
TEST(HostReport, FourByteCurrencyWithoutCountersIsLeftOut) {
  auto req = example_request();
  (*req.mutable_attrs())["EURO"];
  const Call c = call_report(req);
  ASSERT_EQ(c.status, QELCORE_OK);
  qelcore::ReportResponse resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));
  EXPECT_EQ(resp.bin().size(), 142u);
}

// The "BYN" block leads the report even when another code sorts before it
// and even when all its counts are zero; the other blocks follow.
TEST(HostReport, HomeCurrencyBlockComesFirst) {
  struct Case {
    const char* name;
    void (*change)(qelcore::ReportRequest&);
    uint16_t byn_deposits;
  };
  const Case cases[] = {
      {"BYN without counters",
       [](qelcore::ReportRequest& r) { (*r.mutable_attrs())["BYN"]; }, 0},
      {"BYN with deposits",
       [](qelcore::ReportRequest& r) {
         (*r.mutable_attrs())["BYN"].mutable_deposits()->mutable_cash()->set_count(2);
       },
       2},
      {"BYN only through sales paid in it",
       [](qelcore::ReportRequest& r) {
         // BYN gets no entry of its own here, only a payment inside the AMD sales. It must still
         // get a block, whose deposit count is 0.
         auto& paid = (*(*r.mutable_attrs())["AMD"].mutable_sales()->mutable_payments())["BYN"];
         paid.mutable_cash()->set_sum(500);
       },
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // AMD always has 3 deposits and sorts before BYN, so a report in plain alphabetical order
    // would fail every case.
    auto req = example_request();
    (*req.mutable_attrs())["AMD"].mutable_deposits()->mutable_cash()->set_count(3);
    k.change(req);
    const Call c = call_report(req);
    ASSERT_EQ(c.status, QELCORE_OK);
    qelcore::ReportResponse resp;
    ASSERT_TRUE(resp.ParseFromString(c.reply));
    // The span only borrows the bytes of `resp`, which has to stay alive and unchanged while the
    // document is read.
    const std::span<const uint8_t> bin(reinterpret_cast<const uint8_t*>(resp.bin().data()),
                                       resp.bin().size());
    auto doc = qel::converter::from_bytes(bin);
    ASSERT_TRUE(doc.ok());
    const auto* report = std::get_if<qel::converter::ReportDoc>(&*doc);
    ASSERT_NE(report, nullptr);
    const std::vector<std::string> expected{"BYN", "AMD"};
    std::vector<std::string> codes;
    for (const auto& block : report->currencies) codes.push_back(block.currency);
    EXPECT_EQ(codes, expected);
    // The comparison above does not stop the test, so this skips the indexing below when there may
    // be fewer than two blocks.
    if (codes != expected) continue;
    EXPECT_EQ(report->currencies[0].deposits.count, k.byn_deposits);
    // Together with the BYN count, this shows that the counters moved with their codes and not
    // just the names.
    EXPECT_EQ(report->currencies[1].deposits.count, 3u);
  }
}

}  // namespace
