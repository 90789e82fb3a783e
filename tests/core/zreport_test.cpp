// The end-of-shift report: how the counters fold into blocks, which blocks
// stay and in which order, how counts and amounts wrap, and what the
// document cannot hold. Every report written here is read back.
#include "core/calculator/zreport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "converter/docs.hpp"

// The cases name only the counters they set, by designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qel::core {
namespace {

using converter::CurrencyCounters;
using converter::ReportDoc;
using messages::CashInOutAttributes;
using messages::DocumentAttributes;
using messages::DocumentAttributeValue;
using messages::DocumentsAttributes;
using messages::GroupedDocumentAttributeValues;
using messages::PaymentsAttributes;
using messages::ReportRequest;

// The counters per currency as the tables write them; the request boxes each.
using Attrs = std::vector<std::pair<std::string, DocumentsAttributes>>;

// Builds a request that differs between cases only in its counters. The table is taken by value,
// so its entries can be moved out; a currency listed twice would keep its last entry.
ReportRequest request(Attrs attrs) {
  ReportRequest r;
  r.context.emplace();
  r.context->tax_number = 123'456'789;
  r.context->device_id = 42;
  r.context->next_shift_number = 0x10007;  // the document keeps the low 16 bits
  r.context->shift_ctx.emplace();
  r.context->shift_ctx->opened_at = messages::Timestamp{1'700'000'000, 0};
  r.close_at = messages::Timestamp{1'700'050'000, 0};
  r.first_sale = 10;
  r.last_sale = 1;  // written as received
  for (auto& [currency, d] : attrs) r.attrs[currency] = std::move(d);
  return r;
}

// The report's document as it reads back from its bytes.
ReportDoc report_of(const ReportRequest& r) {
  auto resp = create_report(r);
  // These are EXPECTs because ASSERT needs a function that returns void. After a failure the empty
  // document goes back, and the caller's comparisons run on it.
  EXPECT_TRUE(resp.ok());
  if (!resp.ok()) return {};
  auto doc = converter::from_bytes(resp->bin);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return {};
  // The pointer leads into the local doc, so the report is returned as a copy.
  const auto* report = std::get_if<ReportDoc>(&doc.value());
  EXPECT_NE(report, nullptr);
  return report ? *report : ReportDoc{};
}

// Starts from a value-initialized block, so a case names only the counters that differ from their
// defaults. Anything the report fills in beyond them shows up as a difference.
CurrencyCounters block(std::string currency,
                       const std::function<void(CurrencyCounters&)>& set = {}) {
  CurrencyCounters b;
  b.currency = std::move(currency);
  if (set) set(b);
  return b;
}

// The sum comes before the count here, while the document's counters in the expected blocks put
// the count first: cash(100, 1) turns into {1, {100}}.
DocumentAttributeValue dav(int64_t sum, int64_t count) { return {sum, count, 0}; }
CashInOutAttributes cash(int64_t sum, int64_t count) { return {dav(sum, count)}; }
// The group "g" carries values that must not reach the report. Were groups added to the totals,
// grouped(200) would count as 1,199.
GroupedDocumentAttributeValues grouped(int64_t sum) { return {dav(sum, 1), {{"g", dav(999, 9)}}}; }

TEST(Report, HeadFromTheContextAndTheTimes) {
  const ReportDoc doc = report_of(request({}));
  EXPECT_EQ(doc.tax_number, 123'456'789u);
  EXPECT_EQ(doc.device_id, 42u);
  // The document's times are three hours ahead of UTC: 1,700,000,000 is 22:13:20 on 14 November
  // 2023 in UTC and becomes 01:13:20 on the 15th.
  EXPECT_EQ(doc.opened_at, (converter::DocDateTime{2023, 11, 15, 1, 13, 20}));
  // Closing comes 50,000 seconds later, which is 13:53:20, so 01:13:20 moves on to 15:06:40 the
  // same day.
  EXPECT_EQ(doc.closed_at, (converter::DocDateTime{2023, 11, 15, 15, 6, 40}));
  // 0x10007 modulo 65,536 is 7.
  EXPECT_EQ(doc.shift_number, 7u);
  EXPECT_EQ(doc.first_sale, 10u);
  EXPECT_EQ(doc.last_sale, 1u);
  // With no counters at all the report still has one block, the default one.
  EXPECT_EQ(doc.currencies, std::vector<CurrencyCounters>{converter::default_currency_counters()});
}

// Each row gives the request's counters, the exact list of blocks expected from them, order
// included, and the sales count of the document's head, which is 0 unless stated.
TEST(Report, BlocksFoldedKeptAndOrdered) {
  struct Case {
    const char* name;
    Attrs attrs;
    std::vector<CurrencyCounters> blocks;
    uint16_t sales_count = 0;
  };
  DocumentAttributes paid_in_usd;
  paid_in_usd.count = 3;
  // Cash is 500 and the two grouped payments are 200 and 100, so the USD block should show 500 in
  // cash, 300 cashless and 800 in total. The sales count of 3 stays with the currency that holds
  // the sales, BYN.
  paid_in_usd.payments["USD"] = PaymentsAttributes{dav(500, 1), grouped(200), grouped(100)};
  DocumentAttributes refunded_in_usd;
  refunded_in_usd.count = 2;
  refunded_in_usd.payments["USD"] = PaymentsAttributes{dav(500, 1), std::nullopt, std::nullopt};
  DocumentAttributes refunded_at_home = refunded_in_usd;
  // The copy keeps its USD payment of 500 and gains 70 + 20 in BYN. The expected refund is 90,
  // which shows that the USD part is left out and not added in.
  refunded_at_home.payments["BYN"] = PaymentsAttributes{dav(70, 1), grouped(20), std::nullopt};
  DocumentAttributes many_sales;
  many_sales.count = 70'000;
  DocumentAttributes marked;
  // Marking counts keep 24 bits, so 0x1000001 is written as 1, while the amount of 10 is
  // untouched.
  marked.marking = messages::MarkingAttributes{dav(10, 0x1000001), dav(7, 2)};
  // The third-party count keeps 16 bits: 65,537 becomes 1.
  marked._3party = GroupedDocumentAttributeValues{dav(30, 65'537), {}};
  DocumentAttributes minus_one_usd;
  // The same USD amount is reached from two entries: -1 from the sales under BYN and +1 from those
  // under USD. Unsigned, -1 is 2^64 - 1, and adding 1 wraps to 0, so only the deposit of 5 is left
  // in the USD block.
  minus_one_usd.payments["USD"] = PaymentsAttributes{dav(-1, 1), std::nullopt, std::nullopt};
  DocumentAttributes plus_one_usd;
  plus_one_usd.payments["USD"] = PaymentsAttributes{dav(1, 1), std::nullopt, std::nullopt};
  DocumentAttributes third_party_groups_only;
  // There are groups but no total, and the block is built from the total, so none is expected.
  third_party_groups_only._3party =
      GroupedDocumentAttributeValues{std::nullopt, {{"g", dav(5, 1)}}};

  const Case cases[] = {
      {"USD with zeros only is left out",
       {{"USD", {.deposits = cash(0, 0), .sales = DocumentAttributes{}}}},
       {converter::default_currency_counters()}},
      {"an empty BYN entry stays", {{"BYN", {}}}, {block("BYN")}},
      {"BYN before USD",
       {{"USD", {.deposits = cash(200, 2)}}, {"BYN", {.withdraws = cash(100, 1)}}},
       {block("BYN",
              [](auto& b) {
                b.withdraws = {1, {100}};
              }),
        block("USD",
              [](auto& b) {
                b.deposits = {2, {200}};
              })}},
      {"others in the order of their codes",
       {{"USD", {.ch_withdraws = cash(1, 1)}}, {"EUR", {.ch_withdraws = cash(2, 1)}}},
       {block("EUR",
              [](auto& b) {
                b.ch_withdraws = {1, {2}};
              }),
        block("USD",
              [](auto& b) {
                b.ch_withdraws = {1, {1}};
              })}},
      {"an orders block with zeros stays",
       {{"USD", {.orders = messages::OrdersAttributes{}}}},
       {block("USD", [](auto& b) { b.blocks.orders.emplace(); })}},
      {"order counters by name",
       {{"BYN",
         {.orders = messages::OrdersAttributes{dav(900, 2), std::nullopt, dav(5, 1), std::nullopt,
                                               dav(6, 0x1000000)}}}},
       {block("BYN",
              [](auto& b) {
                // The order attributes are given by position: first, third and fifth are opened,
                // closed and moved. The two left empty in between stay zero in the block.
                b.blocks.orders.emplace();
                b.blocks.orders->opened = {2, {900}};
                b.blocks.orders->closed = {1, {5}};
                // 0x1000000 is exactly 2^24, so the count wraps to 0 while its amount of 6
                // remains.
                b.blocks.orders->moved = {0, {6}};
              })}},
      {"sales paid in USD make a USD block",
       {{"BYN", {.sales = paid_in_usd}}},
       {block("BYN", [](auto& b) { b.sales_count = 3; }), block("USD",
                                                                [](auto& b) {
                                                                  b.sales_cash = {500};
                                                                  b.sales_cashless = {300};
                                                                  b.sales_total = {800};
                                                                })},
       3},
      {"refunds count only their own currency's payments",
       {{"BYN", {.refunds = refunded_at_home}}},
       {block("BYN",
              [](auto& b) {
                b.refunds = {2, {90}};
              })}},
      {"a refund paid in USD alone makes no USD block",
       {{"BYN", {.refunds = refunded_in_usd}}},
       {block("BYN",
              [](auto& b) {
                b.refunds = {2, {0}};
              })}},
      {"70,000 sales are 4,464",
       {{"BYN", {.sales = many_sales}}},
       {block("BYN", [](auto& b) { b.sales_count = 4'464; })},
       4'464},
      {"marking and third-party counts wrap in their widths",
       {{"BYN", {.sales = marked, .rollbacks = marked}}},
       {block("BYN",
              [](auto& b) {
                b.sales_si = {1, {10}};
                b.sales_ukz = {2, {7}};
                // For rollbacks the block has marking counts but no amounts to compare, unlike the
                // sales above.
                b.rollbacks_si_count = 1;
                b.rollbacks_ukz_count = 2;
                b.blocks.third_party.emplace();
                b.blocks.third_party->sales = {1, {30}};
                b.blocks.third_party->rollbacks = {1, {30}};
              })}},
      {"amounts add modulo 2^64",
       {{"BYN", {.sales = minus_one_usd}},
        {"USD", {.deposits = cash(5, 1), .sales = plus_one_usd}}},
       {block("BYN"), block("USD",
                            [](auto& b) {
                              b.deposits = {1, {5}};
                            })}},
      {"a third party without values adds no block",
       {{"BYN", {.sales = third_party_groups_only}}},
       {block("BYN")}},
  };
  for (const Case& c : cases) {
    // A report that fails to build or read back has already failed inside report_of(), so the
    // lines below then compare an empty document.
    const ReportDoc doc = report_of(request(c.attrs));
    EXPECT_EQ(doc.currencies, c.blocks) << c.name;
    EXPECT_EQ(doc.sales_count, c.sales_count) << c.name;
  }
}

// Three-letter codes AAA, AAB, ...: `n` currencies, each with one deposit.
Attrs currencies(int n) {
  // The index is written in base 26: 0 is AAA, 27 is ABB and 254 is AJU. Below 676 the first
  // letter stays A, so BYN is not among them, and 255 entries must give 255 blocks with none added
  // for it.
  Attrs attrs;
  for (int i = 0; i < n; ++i) {
    const std::string code{static_cast<char>('A' + i / 676), static_cast<char>('A' + i / 26 % 26),
                           static_cast<char>('A' + i % 26)};
    // The deposit must not be zero, or the block could be left out, as the USD entry with zeros
    // only is, and the number of blocks would no longer be n.
    attrs.emplace_back(code, DocumentsAttributes{.deposits = cash(1, 1)});
  }
  return attrs;
}

TEST(Report, WhatTheDocumentCannotHoldIsRefused) {
  struct Case {
    const char* name;
    Attrs attrs;
    const char* line;  // the diagnostic line; none when the report is written
  };
  DocumentAttributes paid_at_limit;
  // Cash of the limit less 1 and cashless of 1 are each below the limit; their total lands exactly
  // on it and must still be written.
  paid_at_limit.payments["BYN"] =
      PaymentsAttributes{dav(kAmountLimit - 1, 1), grouped(1), std::nullopt};
  const Case cases[] = {
      {"an amount at the limit", {{"BYN", {.deposits = cash(kAmountLimit, 1)}}}, nullptr},
      {"a sales total at the limit", {{"BYN", {.sales = paid_at_limit}}}, nullptr},
      {"an amount above the limit",
       {{"BYN", {.deposits = cash(kAmountLimit + 1, 1)}}},
       "Failed to serialize Report: InvalidParam(\"Amount 54975581388800 exceeds the largest "
       "document amount "
       "54975581388799\")\n"},
      {"a negative amount",
       {{"USD", {.withdraws = cash(-1, 1)}}},
       "Failed to serialize Report: InvalidParam(\"Amount 18446744073709551615 exceeds the largest "
       "document "
       "amount 54975581388799\")\n"},
      {"255 blocks", currencies(255), nullptr},
      {"256 blocks", currencies(256),
       "Failed to serialize Report: InvalidParam(\"List of 256 entries exceeds the 8-bit "
       "count\")\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    auto resp = create_report(request(c.attrs));
    // The output is collected before the first ASSERT, because leaving the test with the capture
    // still running would upset the next one.
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.line == nullptr) {
      ASSERT_TRUE(resp.ok()) << c.name;
      EXPECT_TRUE(converter::from_bytes(resp->bin).ok()) << c.name;
      // A written report must also leave the error stream empty.
      EXPECT_EQ(err, "") << c.name;
    } else {
      ASSERT_FALSE(resp.ok()) << c.name;
      // The refusals share one error, so only the diagnostic line below tells an amount from a
      // block count. A negative amount appears there as unsigned: -1 is 18446744073709551615.
      EXPECT_EQ(resp.error(), messages::CoreError::shift(messages::ShiftErrorKind::Bin)) << c.name;
      EXPECT_EQ(err, c.line) << c.name;
    }
  }
}

}  // namespace
}  // namespace qel::core
