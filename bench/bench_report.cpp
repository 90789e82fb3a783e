// The end-of-shift report of a shift in 8 currencies with every counter
// present through the C interface, against libprotobuf's generated classes
// only parsing the same request and serializing the same response
// (operation_pair.hpp).
#include <benchmark/benchmark.h>

#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "qelcore.pb.h"

namespace {

// The order sets each currency's counters, since make_request raises n by one per entry. The
// benchmark's name says 8, so a change of length needs a new name too.
constexpr const char* kCurrencies[] = {"BYN", "USD", "EUR", "RUB", "PLN", "CNY", "GBP", "CHF"};

// Derives all three fields from n, so that one small number fills a counter: n = 3 gives sum
// 3,017, count 3 and quantity 3,000.
void set_value(qelcore::DocumentAttributeValue* v, int64_t n) {
  v->set_sum(1'000 * n + 17);
  v->set_count(n);
  v->set_quantity(1'000 * n);
}

// The groups take n + 1 and n + 2, so they do not add up to `values`: the numbers only fill the
// message.
void fill_grouped(qelcore::GroupedDocumentAttributeValues* g, int64_t n) {
  set_value(g->mutable_values(), n);
  set_value(&(*g->mutable_groups())["group-1"], n + 1);
  set_value(&(*g->mutable_groups())["group-2"], n + 2);
}

void fill_modifiers(qelcore::ModifiersAttributes* m, int64_t n) {
  set_value(&(*m->mutable_discounts())["Скидка постоянного гостя"], n);
  set_value(&(*m->mutable_markups())["Обслуживание"], n + 1);
}

// A receipt counter set with every part present, paid in its own currency
// and, for sales, partly in roubles.
void fill_receipts(qelcore::DocumentAttributes* d, const std::string& currency, int64_t n) {
  d->set_count(static_cast<uint32_t>(n));
  d->set_sum(25'000 * n);
  for (const char* s : {"1", "2", "3"}) set_value(&(*d->mutable_sections())[s], n);
  fill_grouped(d->mutable__3party(), n);
  set_value(d->mutable_marking()->mutable_si(), n);
  set_value(d->mutable_marking()->mutable_ukz(), n + 1);
  for (const char* t : {"10", "20"}) set_value(&(*d->mutable_taxes())[t], n);
  fill_modifiers(d->mutable_modifiers(), n);
  fill_modifiers(d->mutable_items_modifiers(), n);
  // For BYN both keys are the same, so the second pass rewrites the same map entry with the same
  // values and one payment entry results; every other currency gets two.
  for (const std::string& p : {currency, std::string("BYN")}) {
    auto& paid = (*d->mutable_payments())[p];
    set_value(paid.mutable_cash(), n);
    fill_grouped(paid.mutable_card(), n);
    fill_grouped(paid.mutable_other(), n);
  }
}

std::string make_request() {
  qelcore::ReportRequest r;
  auto* ctx = r.mutable_context();
  for (const char* c : kCurrencies) ctx->add_currencies(c);
  ctx->set_device_id(1'234'567);
  ctx->set_tax_number(190'000'001);
  ctx->set_next_shift_number(88);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(1'700'000'000);
  for (const char* c : kCurrencies) (*shift->mutable_attrs())[c].set_income(1'000'000);
  r.mutable_close_at()->set_seconds(1'700'050'000);
  r.set_first_sale(1'001);
  r.set_last_sale(1'420);
  // Runs from 3 for BYN to 10 for CHF; sales use n + 40, so 43 to 50.
  int64_t n = 3;
  for (const char* c : kCurrencies) {
    auto& d = (*r.mutable_attrs())[c];
    // The mutable_ accessors create the submessages, which makes each part present in the
    // serialized request.
    for (auto* cash : {d.mutable_deposits(), d.mutable_withdraws(), d.mutable_ch_withdraws()})
      set_value(cash->mutable_cash(), n);
    fill_receipts(d.mutable_sales(), c, n + 40);
    fill_receipts(d.mutable_refunds(), c, n);
    fill_receipts(d.mutable_rollbacks(), c, n);
    auto* orders = d.mutable_orders();
    for (auto* o : {orders->mutable_opened(), orders->mutable_canceled(), orders->mutable_closed(),
                    orders->mutable_corrected(), orders->mutable_moved()})
      set_value(o, n);
    ++n;
  }
  return r.SerializeAsString();
}

// The initializer runs before main, so the benchmark is registered by the time BENCHMARK_MAIN
// looks for it, and the request is built outside the timed loops.
const bool registered = [] {
  qel::bench::register_pair<qelcore::ReportRequest, qelcore::ReportResponse>(
      "Report8Currencies", qelcore_create_report, make_request());
  return true;
}();

}  // namespace
#endif

// Stands outside the #ifdef, so a build without libprotobuf still has a main, with nothing
// registered here.
BENCHMARK_MAIN();
