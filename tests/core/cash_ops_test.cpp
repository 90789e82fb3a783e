// Deposit, withdrawal and card-holder withdrawal through the C interface:
// requests are built as message values and encoded with the schema codec,
// responses and error replies are decoded back the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "messages/cash.hpp"
#include "messages/errors.hpp"
#include "qelcore.h"
#include "support/codec.hpp"

namespace qel::core {
namespace {

using namespace messages;

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

// Equals 100 * 2^39 - 1: a whole part of 39 bits and 99 hundredths, the most the six-byte document
// amount can hold beside its sign bit. The cash counter's sum has the same upper bound. A deposit
// accepts L itself, a plain withdrawal stops at L - 1.
constexpr int64_t L = 0x31FFFFFFFFFF;
constexpr int64_t kOpened = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
constexpr int64_t kDay = 86400;

// Ties a document type to its C entry point, so that run() can be written once. The primary
// template has no definition, so a type without a specialization fails to compile.
template <class Doc>
struct Op;
template <>
struct Op<Deposit> {
  static constexpr OperationFn fn = qelcore_create_deposit;
};
template <>
struct Op<Withdraw> {
  static constexpr OperationFn fn = qelcore_create_withdraw;
};
template <>
struct Op<CardHolderWithdraw> {
  static constexpr OperationFn fn = qelcore_create_ch_withdraw;
};

// A register with 1000 in BYN and 7 in EUR, a shift opened at kOpened, an
// empty counter and a document one minute into the shift.
template <class Doc>
CashRequest<Doc> base_request(int64_t sum) {
  CashRequest<Doc> r;
  r.context.emplace();
  r.context->currencies = {"BYN", "EUR"};
  // Above the 1000 in cash, so an amount of 1001 passes the card-holder limit and meets the cash
  // check.
  r.context->ch_max_value = 5000;
  r.context->shift_ctx.emplace();
  r.context->shift_ctx->opened_at = Timestamp{kOpened, 0};
  r.context->shift_ctx->attrs = {{"BYN", {1000, 40}}, {"EUR", {7, 7}}};
  // Differs from the header's number 5, which lets the byte comparison show which of the two went
  // into the document.
  r.context->next_doc_number = 0x2A;
  r.context->device_id = 1234567;
  r.doc.emplace();
  r.doc->header = Header{"Иванов", "BYN", Timestamp{kOpened + 60, 0}, 5, "cashier-9"};
  r.doc->sum = sum;
  // The counter message is present but its cash value is not set; the first operation then counts
  // from zero.
  r.attrs.emplace();
  return r;
}

template <class Doc>
struct Outcome {
  uint8_t status = 0;
  std::optional<CashResponse<Doc>> response;  // status 0
  std::string key;                            // status 1
};

// Sends one request through the C interface and turns the result into an Outcome. Status 0 fills
// the response, status 1 fills the error key, and with QELCORE_UNDECODABLE both stay empty.
template <class Doc>
Outcome<Doc> run(const CashRequest<Doc>& req) {
  const std::vector<uint8_t> in = encode_message(req);
  uint8_t* out = nullptr;
  size_t len = 0;
  Outcome<Doc> o;
  o.status = Op<Doc>::fn(in.data(), in.size(), &out, &len);
  if (o.status == QELCORE_OK) {
    o.response.emplace();
    EXPECT_TRUE(decode_message(test::keep(std::span(out, len)), *o.response).ok());
  } else if (o.status == QELCORE_ERROR) {
    ErrorReply reply;
    EXPECT_TRUE(decode_message(out, len, reply).ok());
    // The key is a std::string of its own, so it outlives the buffer freed below.
    o.key = reply.key;
  }
  // The buffer is released after decoding because the decoders read from it; the length goes back
  // together with the pointer.
  if (o.status != QELCORE_UNDECODABLE) qelcore_free_buffer(out, len);
  return o;
}

// One row of a table: setup edits the base request before it is sent, and a null setup sends it as
// built.
template <class Doc>
struct Case {
  const char* name;
  int64_t sum;
  std::function<void(CashRequest<Doc>&)> setup;
  std::string key;  // empty: success
};

// A currency without an entry gets one with zero income here. The request must already have its
// shift context.
void set_cash(messages::Context& ctx, const std::string& currency, int64_t cash) {
  ctx.shift_ctx->attrs[currency].cash_in = cash;
}
template <class Doc>
void set_counter(CashRequest<Doc>& r, int64_t sum, int64_t count) {
  r.attrs->cash = DocumentAttributeValue{sum, count, 0};
}
// Moves the document's time but not the opening of the shift, which is how the cases go past 24
// hours.
template <class Doc>
void set_at(CashRequest<Doc>& r, int64_t seconds, int32_t nanos = 0) {
  r.doc->header->at = Timestamp{seconds, nanos};
}

// Runs every case; a success must move the cash and count the operation.
template <class Doc>
void run_cases(const std::vector<Case<Doc>>& cases, int64_t direction) {
  // direction is +1 when the operation brings cash in and -1 when it takes cash out. The counter
  // grows by the amount in both directions.
  for (const auto& c : cases) {
    auto req = base_request<Doc>(c.sum);
    if (c.setup) c.setup(req);
    const auto o = run(req);
    // An error case has no response to look at, so status and key are the whole check.
    if (!c.key.empty()) {
      EXPECT_EQ(o.status, QELCORE_ERROR) << c.name;
      EXPECT_EQ(o.key, c.key) << c.name;
      continue;
    }
    // ASSERT leaves the function, so an unexpected refusal also skips the cases after it. It has
    // to, as the response is dereferenced next.
    ASSERT_EQ(o.status, QELCORE_OK) << c.name << ": " << o.key;
    const auto& resp = *o.response;
    const Text& cur = req.doc->header->currency;
    // The lookup inserts a zero entry when the currency is missing. That is harmless to the test
    // because the request was already sent, and it gives new currencies a starting cash of 0.
    const auto before = req.context->shift_ctx->attrs[cur];
    const auto old = req.attrs->cash.value_or(DocumentAttributeValue{});
    EXPECT_EQ(resp.shift_attrs.at(cur).cash_in, before.cash_in + direction * c.sum) << c.name;
    EXPECT_EQ(resp.shift_attrs.at(cur).income, before.income) << c.name;
    ASSERT_TRUE(resp.attrs && resp.attrs->cash) << c.name;
    EXPECT_EQ(*resp.attrs->cash,
              (DocumentAttributeValue{old.sum + c.sum, old.count + 1, old.quantity}))
        << c.name;
    EXPECT_EQ(resp.total, c.sum) << c.name;
    // 1 type byte, 4 for the device, 20 for the cashier, 4 for the number, 6 for date and time, 3
    // for the currency, 6 for the amount and 12 zeros make 56.
    EXPECT_EQ(resp.bin.size(), 56u) << c.name;
  }
}

// Expected from the plain withdrawal for amounts outside 0 to L - 1, negative ones included.
const std::string kSumOverflow = "qel.core.receipt.sum.overflow";
// The amount is more than the cash in the register; compare kCashInNeg, where the cash after the
// operation is below zero.
const std::string kCashIn = "qel.core.receipt.cash.in";
const std::string kWithdrawAll = "qel.core.receipt.withdraw.all";
// Expected for a negative deposit, and for a negative card-holder amount that got past the limit
// and cash checks.
const std::string kNegative = "qel.core.receipt.payments.arithmetic.overflow";
const std::string kEncoding = "qel.core.receipt.encoding";
const std::string kChMax = "qel.core.receipt.client.withdraw.max";
const std::string k24h = "qel.core.receipt.shift.24h";
const std::string kAttrsSum = "qel.core.attrs.sum";
const std::string kAttrsCount = "qel.core.attrs.count";
const std::string kCashInNeg = "qel.core.attrs.cash-in.neg";

TEST(CashOps, DepositChecksAndCounterLimits) {
  using R = CashRequest<Deposit>&;
  // Several rows break two rules at once to fix the order of the checks. A currency or year that
  // cannot be encoded is reported before the cash totals, the totals before the counter, and
  // within the counter the sum before the count. An amount too large for the document is reported
  // last. Cash itself is not bounded by L: AmountOfL leaves 1000 + L in the register and succeeds.
  run_cases<Deposit>(
      {
          {"Zero", 0, nullptr, ""},
          {"Negative", -1, nullptr, kNegative},
          {"Int64Min", INT64_MIN, nullptr, kNegative},
          {"NewCurrencyEntry", 500,
           [](R r) {
             r.doc->header->currency = "EUR";
             // With the entry gone the deposit has to create it, so the cash becomes 500 and not
             // 507.
             r.context->shift_ctx->attrs.erase("EUR");
           },
           ""},
          {"CountReaches65535", 1, [](R r) { set_counter(r, 0, 65534); }, ""},
          {"CountAbove65535", 1, [](R r) { set_counter(r, 0, 65535); }, kAttrsCount},
          {"CountOverflows", 1, [](R r) { set_counter(r, 0, INT64_MAX); }, kAttrsCount},
          {"SumReachesL", 100, [](R r) { set_counter(r, L - 100, 3); }, ""},
          {"SumAboveL", 101, [](R r) { set_counter(r, L - 100, 3); }, kAttrsSum},
          {"SumBeforeCount", 101, [](R r) { set_counter(r, L - 100, 65535); }, kAttrsSum},
          {"SumOverflows", 1, [](R r) { set_counter(r, INT64_MAX, 0); }, kAttrsSum},
          {"AmountOfL", L, nullptr, ""},
          // Above the bound the counter refuses first, as for any amount.
          {"AmountAboveL", L + 1, nullptr, kAttrsSum},
          // A negative host counter lets it past the counter bound, but the
          // document cannot hold it.
          {"AmountAboveLNegativeCounter", L + 1, [](R r) { set_counter(r, -10, 0); }, kEncoding},
          {"AmountAboveLCashTotalsFirst", L + 1,
           [](R r) { set_cash(*r.context, "BYN", -L - 10); }, kCashInNeg},
          {"FourByteCurrency", 1,
           [](R r) {
             // Four letters cannot go into the three bytes that the document keeps for the
             // currency.
             r.context->currencies.push_back("BYNN");
             r.doc->header->currency = "BYNN";
           },
           kEncoding},
          {"EncodingBeforeCashTotals", 1,
           [](R r) {
             r.context->currencies.push_back("BYNN");
             r.doc->header->currency = "BYNN";
             // -10 + 1 is still negative and would give kCashInNeg, but the encoding error comes
             // first.
             set_cash(*r.context, "BYNN", -10);
           },
           kEncoding},
          {"LocalYearBefore2000", 1,
           [](R r) {
             // This is July 1998, and the document stores the year as one byte counted from 2000
             // (2023 is 0x17). The opening moves along with the document so that the 24-hour rule
             // stays out of the case.
             r.context->shift_ctx->opened_at = Timestamp{900'000'000, 0};
             set_at(r, 900'000'000);
           },
           kEncoding},
          {"CashOverflows", 1, [](R r) { set_cash(*r.context, "BYN", INT64_MAX); }, kAttrsSum},
          {"HostNegativeCash", 5, [](R r) { set_cash(*r.context, "BYN", -10); }, kCashInNeg},
          {"CashNegativeBeforeCounter", 5,
           [](R r) {
             set_cash(*r.context, "BYN", -10);
             // Both faults are present: cash ends at -5 and the count would be 65536. The cash
             // error wins.
             set_counter(r, 0, 65535);
           },
           kCashInNeg},
          {"After24h", 1, [](R r) { set_at(r, kOpened + kDay + 1); }, k24h},
      },
      +1);
}

TEST(CashOps, WithdrawBoundsCashAndFullWithdrawal) {
  using R = CashRequest<Withdraw>&;
  // One second past 24 hours. A late plain withdrawal is still accepted if it takes the whole
  // cash, unlike a late deposit or card-holder withdrawal, which are refused with k24h.
  const auto late = [](R r) { set_at(r, kOpened + kDay + 1); };
  // The amount's range is checked first, then the cash, then the late rule: late with 1001 of 1000
  // gives kCashIn, late with 999 gives kWithdrawAll. Exactly 24 hours is not late, one nanosecond
  // more is. In Negative the cash is also -1, so the amount equals the cash and just the range
  // check can refuse it.
  run_cases<Withdraw>(
      {
          {"LargestAmount", L - 1, [](R r) { set_cash(*r.context, "BYN", L - 1); }, ""},
          {"AmountOfL", L, [](R r) { set_cash(*r.context, "BYN", L); }, kSumOverflow},
          {"Negative", -1, [](R r) { set_cash(*r.context, "BYN", -1); }, kSumOverflow},
          {"AllCash", 1000, nullptr, ""},
          {"MoreThanCash", 1001, nullptr, kCashIn},
          {"NoEntryZero", 0, [](R r) { r.context->shift_ctx->attrs.clear(); }, ""},
          {"NoEntryOne", 1, [](R r) { r.context->shift_ctx->attrs.clear(); }, kCashIn},
          {"LateAllCash", 1000, late, ""},
          {"LateAllOfNothing", 0,
           [&](R r) {
             late(r);
             // Zero out of zero is the whole cash, so an empty register can still be closed out
             // late.
             set_cash(*r.context, "BYN", 0);
           },
           ""},
          {"LateLessThanCash", 999, late, kWithdrawAll},
          {"LateMoreThanCash", 1001, late, kCashIn},
          {"Exactly24hLess", 1, [](R r) { set_at(r, kOpened + kDay); }, ""},
          {"Exactly24hOneNanoLater", 1, [](R r) { set_at(r, kOpened + kDay, 1); }, kWithdrawAll},
          // A negative host cash passes the unsigned cash check.
          {"HostNegativeCash", 5, [](R r) { set_cash(*r.context, "BYN", -10); }, kCashInNeg},
          {"HostNegativeCashLate", 5,
           [&](R r) {
             late(r);
             // Read as unsigned, -10 is huge and covers the 5, but 5 is not the whole cash, so the
             // late rule refuses before the totals are computed.
             set_cash(*r.context, "BYN", -10);
           },
           kWithdrawAll},
          {"CounterAddsAmount", 300, [](R r) { set_counter(r, 100, 2); }, ""},
          {"CounterSumAboveL", 300, [](R r) { set_counter(r, L - 299, 2); }, kAttrsSum},
          {"FourByteCurrency", 1,
           [](R r) {
             r.context->currencies.push_back("BYNN");
             r.doc->header->currency = "BYNN";
             // Enough cash for the amount of 1, which lets the request get as far as the encoding.
             set_cash(*r.context, "BYNN", 5);
           },
           kEncoding},
      },
      -1);
}

TEST(CashOps, CardHolderLimitCashAndSign) {
  using R = CashRequest<CardHolderWithdraw>&;
  // The order here is limit, cash, sign, counter, then the amount's encoding. Limit and cash are
  // compared as unsigned numbers, so -1 looks larger than 5000 and ends as kChMax. A limit of 0
  // lets through nothing but a zero amount.
  run_cases<CardHolderWithdraw>(
      {
          {"AtLimit", 1000, [](R r) { r.context->ch_max_value = 1000; }, ""},
          {"AboveLimit", 1001,
           [](R r) {
             r.context->ch_max_value = 1000;
             // Cash covers the 1001, so the limit is the one rule broken.
             set_cash(*r.context, "BYN", 2000);
           },
           kChMax},
          {"NegativeAmount", -1, nullptr, kChMax},
          {"NoLimitZero", 0, [](R r) { r.context->ch_max_value = 0; }, ""},
          {"NoLimitOne", 1, [](R r) { r.context->ch_max_value = 0; }, kChMax},
          {"MoreThanCash", 1001, nullptr, kCashIn},
          // With a negative host limit and cash a negative amount gets past
          // both unsigned comparisons and is refused by its sign.
          {"NegativePastUnsignedChecks", -6,
           [](R r) {
             // As unsigned numbers -6 is below -5 and -5 is below -1, so both comparisons pass and
             // the sign check is reached.
             r.context->ch_max_value = -5;
             set_cash(*r.context, "BYN", -1);
           },
           kNegative},
          {"AmountAboveL", L + 1,
           [](R r) {
             r.context->ch_max_value = INT64_MAX;
             // Limit and cash are raised together; otherwise one of them would refuse L + 1 before
             // the counter sees it.
             set_cash(*r.context, "BYN", L + 1);
           },
           kAttrsSum},
          {"AmountAboveLNegativeCounter", L + 1,
           [](R r) {
             r.context->ch_max_value = INT64_MAX;
             set_cash(*r.context, "BYN", L + 1);
             // -1 + (L + 1) is exactly L, which the counter accepts, so the refusal comes from
             // encoding the amount.
             set_counter(r, -1, 0);
           },
           kEncoding},
          {"CountAbove65535", 1, [](R r) { set_counter(r, 0, 65535); }, kAttrsCount},
          {"After24h", 1, [](R r) { set_at(r, kOpened + kDay + 1); }, k24h},
      },
      -1);
}

// 2023-11-14 22:14:20 UTC is 2023-11-15 01:14:20 local time.
std::vector<uint8_t> expected_document(uint8_t type_id, const std::vector<uint8_t>& amount) {
  // Type id, device, cashier (20 bytes), number, date-time, currency, amount, zero fill.
  const uint8_t head[] = {type_id, 0x00, 0x12, 0xD6, 0x87, 0xC8, 0xE2, 0xE0, 0xED, 0xEE, 0xE2};
  const uint8_t tail[] = {0x00, 0x00, 0x00, 0x2A, 0x0B, 0x0F, 0x17, 0x01, 0x0E, 0x14, 0x42, 0x59, 0x4E};
  // 14 zero bytes pad the six-letter cashier name to 20, and 12 more close the document. The
  // vector starts out zeroed, so the copies below merely step over the padding.
  std::vector<uint8_t> doc(sizeof head + 14 + sizeof tail + amount.size() + 12, 0);
  auto it = std::copy(std::begin(head), std::end(head), doc.begin()) + 14;
  it = std::copy(std::begin(tail), std::end(tail), it);
  std::copy(amount.begin(), amount.end(), it);
  return doc;
}

TEST(CashOps, ResponseHoldsTotalsCounterEchoAndDocument) {
  // 12345 is split into 123 whole units (0x7B) in the first five bytes and 45 hundredths (0x2D) in
  // the last.
  const std::vector<uint8_t> amount = {0x00, 0x00, 0x00, 0x00, 0x7B, 0x2D};
  // The card-holder document sets the top bit of the first byte; the rest of the amount is the
  // same.
  const std::vector<uint8_t> signed_amount = {0x80, 0x00, 0x00, 0x00, 0x7B, 0x2D};

  auto deposit = base_request<Deposit>(12345);
  // A quantity of 7 shows that the operation carries this field over: the sum becomes 100 + 12345,
  // the count 3, the quantity stays 7.
  deposit.attrs->cash = DocumentAttributeValue{100, 2, 7};
  const auto d = run(deposit);
  ASSERT_EQ(d.status, QELCORE_OK) << d.key;
  EXPECT_EQ(d.response->shift_attrs, (CashMap{{"BYN", {13345, 40}}, {"EUR", {7, 7}}}));
  EXPECT_EQ(d.response->attrs, (CashInOutAttributes{DocumentAttributeValue{12445, 3, 7}}));
  // The echo keeps the header's own number and cashier id; the document
  // takes the context's next document number.
  EXPECT_EQ(d.response->doc, deposit.doc);
  EXPECT_EQ(d.response->bin, expected_document(0x0B, amount));
  EXPECT_EQ(d.response->total, 12345);

  auto withdraw = base_request<Withdraw>(12345);
  set_cash(*withdraw.context, "BYN", 12345);
  const auto w = run(withdraw);
  ASSERT_EQ(w.status, QELCORE_OK) << w.key;
  EXPECT_EQ(w.response->bin, expected_document(0x0C, amount));
  // Taking everything leaves an entry with cash 0 and does not remove the currency.
  EXPECT_EQ(w.response->shift_attrs.at("BYN"), (GeneralAttributes{0, 40}));

  auto ch = base_request<CardHolderWithdraw>(12345);
  ch.context->ch_max_value = 12345;
  set_cash(*ch.context, "BYN", 20000);
  const auto c = run(ch);
  ASSERT_EQ(c.status, QELCORE_OK) << c.key;
  EXPECT_EQ(c.response->bin, expected_document(0x10, signed_amount));
  EXPECT_EQ(c.response->attrs, (CashInOutAttributes{DocumentAttributeValue{12345, 1, 0}}));
}

// Totals, document number and time travel in the request, so a repeated call has nothing to
// advance and must give the same bytes.
TEST(CashOps, SameRequestSameResponse) {
  auto req = base_request<Deposit>(777);
  const auto a = run(req);
  const auto b = run(req);
  ASSERT_EQ(a.status, QELCORE_OK);
  ASSERT_EQ(b.status, QELCORE_OK);
  EXPECT_EQ(a.response->bin, b.response->bin);
  EXPECT_EQ(a.response->shift_attrs, b.response->shift_attrs);
}

}  // namespace
}  // namespace qel::core
