#include "core/calculator/zreport.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "converter/docs.hpp"
#include "core/checks.hpp"
#include "core/driver.hpp"

namespace qel::core {

using namespace messages;
using converter::CountedAmount16;
using converter::CurrencyCounters;
using converter::DocAmount;

namespace {

constexpr std::string_view kHomeCurrency = "BYN";

// The block table: keys are views of the request's currency codes, which
// outlive it. A sorted map makes the report the same on every call.
using BlockTable = std::map<std::string_view, CurrencyCounters, std::less<>>;

// Additions wrap: amounts at 64 bits, counts at the width they are held in
// (16 or 32 bits; the document writes the low 24 bits of the latter).
void add_amount(DocAmount& to, uint64_t v) { to.minor += v; }
template <class Count>
void add_count(Count& to, int64_t count) {
  to = static_cast<Count>(to + static_cast<Count>(count));
}

uint64_t sum_of(const std::optional<DocumentAttributeValue>& v) {
  return v ? as_unsigned(v->sum) : 0;
}
uint64_t sum_of(const Box<GroupedDocumentAttributeValues>& g) {
  return g ? sum_of(g->values) : 0;
}
uint64_t cashless_of(const PaymentsAttributes& p) { return sum_of(p.card) + sum_of(p.other); }

// What the payments of the document kind took in currency `currency`, all means together.
uint64_t paid_in(const DocumentAttributes& d, std::string_view currency) {
  const auto it = d.payments.find(currency);
  return it == d.payments.end() ? 0 : sum_of(it->second.cash) + cashless_of(it->second);
}

template <class Pair>
void add_pair(Pair& to, const std::optional<DocumentAttributeValue>& v) {
  if (!v) return;
  add_count(to.count, v->count);
  add_amount(to.sum, as_unsigned(v->sum));
}

void add_cash(CountedAmount16& to, const std::optional<CashInOutAttributes>& d) {
  if (d) add_pair(to, d->cash);
}

// The default block of a currency: its code, every count and amount zero, no
// optional block.
CurrencyCounters default_block(std::string_view currency) {
  CurrencyCounters b;
  b.currency = currency;
  return b;
}

CurrencyCounters& block_of(BlockTable& table, std::string_view currency) {
  auto it = table.find(currency);
  if (it == table.end()) it = table.emplace(currency, default_block(currency)).first;
  return it->second;
}

// Everything the counters of currency `key` add to the table.
void fold_entry(BlockTable& table, std::string_view key, const DocumentsAttributes& d) {
  CurrencyCounters& b = block_of(table, key);
  add_cash(b.deposits, d.deposits);
  add_cash(b.withdraws, d.withdraws);
  add_cash(b.ch_withdraws, d.ch_withdraws);
  if (d.sales) {
    const DocumentAttributes& s = *d.sales;
    add_count(b.sales_count, s.count);
    if (s.marking) {
      add_pair(b.sales_si, s.marking->si);
      add_pair(b.sales_ukz, s.marking->ukz);
    }
  }
  if (d.refunds) {
    const DocumentAttributes& r = *d.refunds;
    add_count(b.refunds.count, r.count);
    add_amount(b.refunds.sum, paid_in(r, key));
    if (r.marking && r.marking->si) add_count(b.refunds_si_count, r.marking->si->count);
    if (r.marking && r.marking->ukz) add_count(b.refunds_ukz_count, r.marking->ukz->count);
  }
  if (d.rollbacks) {
    const DocumentAttributes& r = *d.rollbacks;
    add_count(b.rollbacks.count, r.count);
    add_amount(b.rollbacks.sum, paid_in(r, key));
    if (r.marking && r.marking->si) add_count(b.rollbacks_si_count, r.marking->si->count);
    if (r.marking && r.marking->ukz) add_count(b.rollbacks_ukz_count, r.marking->ukz->count);
  }
  if (d.orders) {
    converter::OrdersCounters& o = b.blocks.orders ? *b.blocks.orders : b.blocks.orders.emplace();
    add_pair(o.opened, d.orders->opened);
    add_pair(o.canceled, d.orders->canceled);
    add_pair(o.closed, d.orders->closed);
    add_pair(o.corrected, d.orders->corrected);
    add_pair(o.moved, d.orders->moved);
  }
  const auto* sales_3p = d.sales && d.sales->_3party ? &d.sales->_3party->values : nullptr;
  const auto* rollbacks_3p =
      d.rollbacks && d.rollbacks->_3party ? &d.rollbacks->_3party->values : nullptr;
  if ((sales_3p && *sales_3p) || (rollbacks_3p && *rollbacks_3p)) {
    converter::ThirdPartyCounters& t =
        b.blocks.third_party ? *b.blocks.third_party : b.blocks.third_party.emplace();
    if (sales_3p) add_pair(t.sales, *sales_3p);
    if (rollbacks_3p) add_pair(t.rollbacks, *rollbacks_3p);
  }
  // Sales are credited to the currency they were paid in, which may have no
  // counters of its own: `b` may not be touched past this point.
  // A payment of nothing in another currency would only add that
  // currency's default block, which the document leaves out.
  if (d.sales) {
    for (const auto& [currency, paid] : d.sales->payments) {
      const uint64_t cash = sum_of(paid.cash);
      const uint64_t cashless = cashless_of(paid);
      if (cash == 0 && cashless == 0 && currency != kHomeCurrency) continue;
      CurrencyCounters& p = block_of(table, currency);
      add_amount(p.sales_cash, cash);
      add_amount(p.sales_cashless, cashless);
    }
  }
}

bool is_default(const CurrencyCounters& b) { return b == default_block(b.currency); }

}  // namespace

ReportBlocks fold_counters(const CurrencyAttrsMap& attrs) {
  BlockTable table;
  ReportBlocks out;
  static const DocumentsAttributes kNone;
  for (const auto& [key, boxed] : attrs) {
    // An entry without counters adds no more than its default block, which
    // only the home currency's keeps in the document.
    if (!boxed && key != kHomeCurrency) continue;
    const DocumentsAttributes& d = boxed ? *boxed : kNone;
    fold_entry(table, key, d);
    if (d.sales) add_count(out.sales_count, d.sales->count);
  }
  for (auto& [currency, b] : table)
    b.sales_total.minor = b.sales_cashless.minor + b.sales_cash.minor;

  // The document keeps the home currency's block and every other that is not
  // the default: the rest leave the table, and the kept ones are reserved once.
  std::erase_if(table, [](const auto& e) { return e.first != kHomeCurrency && is_default(e.second); });
  out.blocks.reserve(std::max<size_t>(table.size(), 1));
  if (const auto home = table.find(kHomeCurrency); home != table.end()) {
    out.blocks.push_back(std::move(home->second));
    table.erase(home);
  }
  for (auto& [currency, b] : table) out.blocks.push_back(std::move(b));
  if (out.blocks.empty()) out.blocks.push_back(converter::default_currency_counters());
  return out;
}

Result<ReportResponse, CoreError> create_report(const ReportRequest& req) {
  const Context& ctx = *req.context;
  if (!ctx.shift_ctx) return Err{CoreError::shift(ShiftErrorKind::Closed)};
  const ShiftContext& shift = *ctx.shift_ctx;
  for (const auto& [currency, totals] : shift.attrs)
    if (totals.cash_in != 0) return Err{CoreError::shift(ShiftErrorKind::CashIn)};
  if (!shift.opened_at || shift.closed_at) return Err{CoreError::shift(ShiftErrorKind::Closed)};

  // A time the calendar cannot convert is refused as the other operations
  // refuse one: as a wrong system time.
  const auto opened = date_time_from_timestamp(shift.opened_at->seconds, shift.opened_at->nanos);
  const auto closed = date_time_from_timestamp(req.close_at->seconds, req.close_at->nanos);
  const auto local_opened = opened ? to_local_time(*opened) : std::nullopt;
  const auto local_closed = closed ? to_local_time(*closed) : std::nullopt;
  if (!local_opened || !local_closed) return Err{CoreError::receipt(ReceiptErrorKind::SystemTime)};

  ReportBlocks folded = fold_counters(req.attrs);
  converter::ReportDoc doc;
  doc.tax_number = ctx.tax_number;
  doc.device_id = ctx.device_id;
  doc.opened_at = converter::DocDateTime::from_date_time(*local_opened);
  doc.closed_at = converter::DocDateTime::from_date_time(*local_closed);
  doc.shift_number = static_cast<uint16_t>(ctx.next_shift_number);
  doc.sales_count = folded.sales_count;
  doc.first_sale = req.first_sale;
  doc.last_sale = req.last_sale;
  doc.currencies = std::move(folded.blocks);

  auto bytes = converter::to_bytes(converter::QelDocument{std::move(doc)});
  if (!bytes.ok()) {
    write_diagnostic_line("Failed to serialize Report: " + converter::to_string(bytes.error()));
    return Err{CoreError::shift(ShiftErrorKind::Bin)};
  }
  ReportResponse resp;
  resp.bin = std::move(bytes).value();
  return resp;
}

}  // namespace qel::core
