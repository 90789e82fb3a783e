// The order registration of 1, 100 and 10,000 lines through the C interface,
// against libprotobuf's generated classes only parsing the same request and
// serializing the same response (operation_pair.hpp).
#include <benchmark/benchmark.h>

#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "qelcore.pb.h"

namespace {

// A restaurant order as a host sends it in the middle of a shift: lines with
// Cyrillic names, sections, VAT rates, some with a discount or a goods code,
// a markup on the whole order and counters already kept.
std::string make_request(int lines) {
  qelcore::OrderRequest r;
  auto* ctx = r.mutable_context();
  for (const char* c : {"BYN", "USD", "EUR"}) ctx->add_currencies(c);
  ctx->set_device_id(1'234'567);
  ctx->set_next_doc_number(1'042);
  ctx->set_tax_number(190'000'001);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(1'700'000'000);
  (*shift->mutable_attrs())["BYN"].set_cash_in(2'500'000);
  auto* order = r.mutable_doc();
  auto* header = order->mutable_header();
  header->mutable_state()->set_id("order-000421");
  header->mutable_state()->set_open_shift_number(88);
  header->mutable_at()->set_seconds(1'700'020'000);
  header->set_cashier("Иванова Мария");
  header->set_table(12);
  header->set_place(3);
  for (int i = 0; i < lines; ++i) {
    auto* item = order->add_items();
    item->set_name(i % 2 ? "Салат овощной с зеленью" : "Кофе капучино");
    item->set_price(450 + 17 * (i % 50));
    item->set_quantity(i % 3 ? 1'000 : 2'500);
    item->set_tax_rate(i % 4 ? 20 : 10);
    item->mutable_section()->set_code(1 + i % 5);
    item->set_id("line-" + std::to_string(i));
    if (i % 5 == 0) item->mutable_discount()->set_modifier(40);
    if (i % 7 == 0) item->mutable_code()->set_code1("4810000000" + std::to_string(100 + i % 900));
  }
  order->mutable_markup()->set_modifier(200);
  order->mutable_markup()->set_name("Обслуживание");
  auto* attrs = r.mutable_attrs();
  attrs->mutable_opened()->set_count(41);
  attrs->mutable_opened()->set_sum(1'830'000);
  attrs->mutable_closed()->set_count(38);
  attrs->mutable_closed()->set_sum(1'700'000);
  return r.SerializeAsString();
}

const bool registered = [] {
  using qel::bench::register_pair;
  for (const int lines : {1, 100, 10'000}) {
    register_pair<qelcore::OrderRequest, qelcore::OrderResponse>(
        "Order" + std::to_string(lines), qelcore_register_order, make_request(lines), lines);
  }
  return true;
}();

}  // namespace
#endif

BENCHMARK_MAIN();
