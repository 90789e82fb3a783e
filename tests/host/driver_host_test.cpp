// The request frame as a host sees it: requests built and replies parsed with
// the classes generated from the published schema.
#include <gtest/gtest.h>

#include <string>

#include "qelcore.h"
#include "qelcore.pb.h"

namespace {

// The reply is a copy of the library's buffer and stays empty when the request was undecodable, as
// no buffer comes back then.
struct Call {
  uint8_t status = 0;
  std::string reply;
};

Call deposit(const qelcore::DepositRequest& req) {
  const std::string bytes = req.SerializeAsString();
  uint8_t* out = nullptr;
  size_t len = 0;
  // Diagnostics are captured and dropped to keep the test output readable; the capture has to end
  // before another one starts.
  testing::internal::CaptureStderr();
  Call c;
  c.status = qelcore_create_deposit(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out, &len);
  testing::internal::GetCapturedStderr();
  // Both a response and an error reply come in a buffer the caller must give back. It is copied
  // first, then released through the library's own function with the length it reported.
  if (c.status != QELCORE_UNDECODABLE) {
    c.reply.assign(reinterpret_cast<const char*>(out), len);
    qelcore_free_buffer(out, len);
  }
  return c;
}

// The smallest deposit the tests need to succeed: the header's currency is among the context's,
// and its time is 100 seconds after the shift was opened. Tests spoil or extend a copy of it.
qelcore::DepositRequest valid_request() {
  qelcore::DepositRequest req;
  auto* ctx = req.mutable_context();
  ctx->add_currencies("BYN");
  ctx->set_next_doc_number(3);
  ctx->mutable_shift_ctx()->mutable_opened_at()->set_seconds(1'700'000'000);
  auto* header = req.mutable_doc()->mutable_header();
  header->set_cashier("Кассир");
  header->set_currency("BYN");
  header->mutable_at()->set_seconds(1'700'000'100);
  req.mutable_doc()->set_sum(100);
  // Calling the mutable accessor is enough to mark the empty counters as present in the serialized
  // request.
  req.mutable_attrs();
  return req;
}

TEST(HostDriver, ErrorRepliesParseAsErrorReply) {
  Call c = deposit(qelcore::DepositRequest{});
  ASSERT_EQ(c.status, QELCORE_ERROR);
  qelcore::ErrorReply reply;
  ASSERT_TRUE(reply.ParseFromString(c.reply));
  EXPECT_EQ(reply.key(), "qel.core.input.malformed");
  EXPECT_EQ(reply.message(), "Ошибка входных данных");

  auto req = valid_request();
  // USD is missing from the context's currencies, which hold only BYN.
  req.mutable_doc()->mutable_header()->set_currency("USD");
  c = deposit(req);
  ASSERT_EQ(c.status, QELCORE_ERROR);
  ASSERT_TRUE(reply.ParseFromString(c.reply));
  EXPECT_EQ(reply.key(), "qel.core.receipt.currency");
  EXPECT_EQ(reply.message(), "Валюта не поддерживается");
}

TEST(HostDriver, UnknownFieldsOfTheHostAreSkipped) {
  auto req = valid_request();
  // Fields this library does not know, added by a newer host.
  req.GetReflection()->MutableUnknownFields(&req)->AddVarint(77, 5);
  // Unknown fields are added at two levels and in two wire types, a varint at the top and bytes in
  // the context. Serializing writes them out with the rest, so the library does receive them.
  req.mutable_context()->GetReflection()->MutableUnknownFields(req.mutable_context())->AddLengthDelimited(50, "x");
  const Call c = deposit(req);
  EXPECT_EQ(c.status, QELCORE_OK);
  qelcore::DepositResponse resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));
  EXPECT_EQ(resp.doc().header().cashier(), "Кассир");
  EXPECT_EQ(resp.doc().sum(), 100);
}

// A null out-parameter is refused before the request is read, for a request
// that would otherwise be answered with a buffer: the empty request (an error
// reply from every operation) and a valid deposit (a response).
TEST(HostDriver, NullOutParameterIsRefusedUnwritten) {
  using Operation = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);
  const std::string deposit_bytes = valid_request().SerializeAsString();
  struct Case {
    const char* name;
    Operation run;
    std::string request;
  };
  const Case cases[] = {
      {"deposit", qelcore_create_deposit, ""},
      {"deposit (valid)", qelcore_create_deposit, deposit_bytes},
      {"withdraw", qelcore_create_withdraw, ""},
      {"ch_withdraw", qelcore_create_ch_withdraw, ""},
      {"sale", qelcore_create_sale, ""},
      {"refund", qelcore_create_refund, ""},
      {"rollback", qelcore_create_rollback, ""},
      {"report", qelcore_create_report, ""},
      {"order", qelcore_register_order, ""},
  };
  // Demands exactly one line: the prefix stands at the start and the first line break is the last
  // character. If no break were found, find() would give npos, which equals size() - 1 only for an
  // empty text, and the prefix check fails on that.
  const auto expect_refused = [](const std::string& err) {
    EXPECT_EQ(err.rfind("Error decoding input: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* req = reinterpret_cast<const uint8_t*>(c.request.data());
    // The address and the odd length mark the outputs as untouched. In each call with one null
    // parameter, the other must keep its value.
    uint8_t sentinel = 0;
    uint8_t* out = &sentinel;
    size_t len = 12345;

    testing::internal::CaptureStderr();
    EXPECT_EQ(c.run(req, c.request.size(), nullptr, &len), QELCORE_UNDECODABLE);
    expect_refused(testing::internal::GetCapturedStderr());
    EXPECT_EQ(len, 12345u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(c.run(req, c.request.size(), &out, nullptr), QELCORE_UNDECODABLE);
    expect_refused(testing::internal::GetCapturedStderr());
    EXPECT_EQ(out, &sentinel);

    testing::internal::CaptureStderr();
    // With both parameters null there is nothing to inspect but the status and the diagnostic.
    EXPECT_EQ(c.run(req, c.request.size(), nullptr, nullptr), QELCORE_UNDECODABLE);
    expect_refused(testing::internal::GetCapturedStderr());
  }
}

}  // namespace
