// The three cash operations as a host drives them: requests built and
// responses parsed with the classes generated from the published schema.
#include <gtest/gtest.h>

#include <string>

#include "qelcore.h"
#include "qelcore.pb.h"

namespace {

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

// The outcome of one call. The reply is a copy, so it outlives the library's buffer, and it stays
// empty when the request could not be decoded.
struct Call {
  uint8_t status = 0;
  std::string reply;
};

Call call(OperationFn fn, const google::protobuf::Message& req) {
  const std::string bytes = req.SerializeAsString();
  uint8_t* out = nullptr;
  size_t len = 0;
  Call c;
  c.status = fn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out, &len);
  // A reply buffer is taken for each status but this one. It belongs to the library's allocator
  // and goes back through qelcore_free_buffer with the length it came with.
  if (c.status != QELCORE_UNDECODABLE) {
    c.reply.assign(reinterpret_cast<const char*>(out), len);
    qelcore_free_buffer(out, len);
  }
  return c;
}

constexpr int64_t kOpened = 1'700'000'000;

// A shift with 10,000 BYN and 50 USD in the register, 3 BYN operations counted.
template <class Request>
Request make_request(int64_t sum) {
  // Values that must not be mixed up are chosen to differ: the header's number is 99 and the
  // context's next number is 12, and the cash counter starts at 700 and 3.
  Request req;
  auto* ctx = req.mutable_context();
  ctx->add_currencies("BYN");
  ctx->add_currencies("USD");
  // The most a card holder may withdraw at once; 2,000 passes and 2,001 is refused.
  ctx->set_ch_max_value(2'000);
  ctx->set_device_id(77);
  ctx->set_next_doc_number(12);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(kOpened);
  (*shift->mutable_attrs())["BYN"].set_cash_in(10'000);
  (*shift->mutable_attrs())["BYN"].set_income(4'000);
  (*shift->mutable_attrs())["USD"].set_cash_in(50);
  auto* header = req.mutable_doc()->mutable_header();
  header->set_cashier("Петрова");
  header->set_currency("BYN");
  header->mutable_at()->set_seconds(kOpened + 3'600);
  header->set_number(99);
  header->set_cashier_id("id-4");
  req.mutable_doc()->set_sum(sum);
  auto* cash = req.mutable_attrs()->mutable_cash();
  cash->set_sum(700);
  cash->set_count(3);
  return req;
}

// What every successful cash response holds for a move of `cash_move`.
template <class Response, class Request>
void check_response(const Call& c, const Request& req, int64_t cash_move, uint8_t type_id) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(c.status, QELCORE_OK);
  Response resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));
  const int64_t sum = req.doc().sum();
  ASSERT_EQ(resp.shift_attrs().size(), 2u);
  // The register moves by the signed amount, while the operation's own counter below grows by the
  // positive sum in each case. A withdrawal of 10,000 leaves 0 in the register and 10,700 in the
  // counter.
  EXPECT_EQ(resp.shift_attrs().at("BYN").cash_in(), 10'000 + cash_move);
  EXPECT_EQ(resp.shift_attrs().at("BYN").income(), 4'000);
  EXPECT_EQ(resp.shift_attrs().at("USD").cash_in(), 50);
  ASSERT_TRUE(resp.has_attrs() && resp.attrs().has_cash());
  EXPECT_EQ(resp.attrs().cash().sum(), 700 + sum);
  EXPECT_EQ(resp.attrs().cash().count(), 4);
  // The document comes back unchanged, including the header's number 99, although the number
  // written into the bytes is the context's 12.
  EXPECT_EQ(resp.doc().SerializeAsString(), req.doc().SerializeAsString());
  EXPECT_EQ(resp.doc().header().number(), 99u);
  EXPECT_EQ(resp.doc().header().cashier_id(), "id-4");
  ASSERT_EQ(resp.bin().size(), 56u);
  EXPECT_EQ(static_cast<uint8_t>(resp.bin()[0]), type_id);
  EXPECT_EQ(static_cast<uint8_t>(resp.bin()[28]), 12);  // last byte of the document number
  EXPECT_EQ(resp.total(), sum);
}

TEST(HostCash, Deposit) {
  const auto req = make_request<qelcore::DepositRequest>(1'500);
  check_response<qelcore::DepositResponse>(call(qelcore_create_deposit, req), req, 1'500, 0x0B);
}

TEST(HostCash, Withdraw) {
  // Takes the whole BYN balance, the largest sum the register covers.
  const auto req = make_request<qelcore::WithdrawRequest>(10'000);
  check_response<qelcore::WithdrawResponse>(call(qelcore_create_withdraw, req), req, -10'000, 0x0C);
}

TEST(HostCash, CardHolderWithdraw) {
  // Exactly the limit set in the context, to show that it is inclusive.
  const auto req = make_request<qelcore::CardHolderWithdrawRequest>(2'000);
  const Call c = call(qelcore_create_ch_withdraw, req);
  check_response<qelcore::CardHolderWithdrawResponse>(c, req, -2'000, 0x10);
  qelcore::CardHolderWithdrawResponse resp;
  ASSERT_TRUE(resp.ParseFromString(c.reply));
  EXPECT_EQ(static_cast<uint8_t>(resp.bin()[38]), 0x80);  // the sign flag of its sum
}

// An empty `message` in a case means that only the key is compared exactly; the reply must still
// carry some text.
TEST(HostCash, RefusalsParseAsErrorReply) {
  struct Case {
    OperationFn fn;
    std::string request;
    std::string key;
    std::string message;
  };
  auto withdraw_late = make_request<qelcore::WithdrawRequest>(9'999);
  // One second more than a day after opening. A withdrawal of 9,999 would leave 1 in the register,
  // and at this hour it is refused.
  withdraw_late.mutable_doc()->mutable_header()->mutable_at()->set_seconds(kOpened + 86'401);
  auto counter_full = make_request<qelcore::DepositRequest>(1);
  // The largest 16-bit count, so one more operation does not fit.
  counter_full.mutable_attrs()->mutable_cash()->set_count(65'535);
  const Case cases[] = {
      {qelcore_create_deposit, make_request<qelcore::DepositRequest>(-1).SerializeAsString(),
       "qel.core.receipt.payments.arithmetic.overflow",
       "Выход за границы значений при вычислении сумм платежей"},
      {qelcore_create_withdraw, withdraw_late.SerializeAsString(), "qel.core.receipt.withdraw.all",
       ""},
      {qelcore_create_ch_withdraw,
       make_request<qelcore::CardHolderWithdrawRequest>(2'001).SerializeAsString(),
       "qel.core.receipt.client.withdraw.max", ""},
      {qelcore_create_deposit, counter_full.SerializeAsString(), "qel.core.attrs.count",
       "Переполнение счётчиков"},
  };
  for (const auto& c : cases) {
    uint8_t* out = nullptr;
    size_t len = 0;
    // Stops before parsing if the status differs, since `out` may then hold no error reply.
    ASSERT_EQ(
        c.fn(reinterpret_cast<const uint8_t*>(c.request.data()), c.request.size(), &out, &len),
        QELCORE_ERROR)
        << c.key;
    qelcore::ErrorReply reply;
    EXPECT_TRUE(reply.ParseFromArray(out, static_cast<int>(len))) << c.key;
    qelcore_free_buffer(out, len);
    EXPECT_EQ(reply.key(), c.key);
    if (!c.message.empty()) {
      EXPECT_EQ(reply.message(), c.message) << c.key;
    }
    EXPECT_FALSE(reply.message().empty()) << c.key;
  }
}

}  // namespace
