// The sale through the C interface for receipts of 1 to 10,000 lines, against
// libprotobuf's generated classes only parsing the same request and
// serializing the same response. `per_line` of the qelcore benchmarks is the
// time per line of the whole sale.
#include <benchmark/benchmark.h>

#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "qelcore.pb.h"

namespace {

// A register in the middle of a shift, and a receipt of `lines` lines as a
// host sends it: Cyrillic names, sections, VAT rates, a code on every other
// line, a grouped discount on every fifth, paid by card and in cash.
std::string sale_request(int lines) {
  qelcore::SaleRequest r;
  auto* ctx = r.mutable_context();
  for (const char* c : {"BYN", "USD", "EUR"}) ctx->add_currencies(c);
  ctx->set_device_id(1'234'567);
  ctx->set_next_doc_number(1'042);
  ctx->set_next_shift_number(88);
  ctx->set_tax_number(190'000'001);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(1'700'000'000);
  (*shift->mutable_attrs())["BYN"].set_cash_in(2'500'000);
  (*shift->mutable_attrs())["BYN"].set_income(7'300'000);
  (*shift->mutable_attrs())["USD"].set_cash_in(40'000);
  auto* sale = r.mutable_doc();
  auto* header = sale->mutable_header();
  header->set_cashier("Иванова Мария");
  header->set_currency("BYN");
  header->mutable_at()->set_seconds(1'700'020'000);
  header->set_number(1'041);
  header->set_cashier_id("cashier-0017");
  const uint32_t rates[] = {20, 10, 0, 20, 25};
  int64_t total = 0;
  for (int i = 0; i < lines; ++i) {
    auto* it = sale->add_items();
    it->set_name(i % 2 ? "Молоко 3,2% 1 л" : "Хлеб пшеничный нарезной");
    const int64_t price = 150 + (i % 37) * 11;
    const uint32_t quantity = 1'000 + (i % 3) * 500;
    it->set_price(price);
    it->set_quantity(quantity);
    it->mutable_section()->set_code(1 + i % 12);
    it->set_tax_rate(rates[i % 5]);
    if (i % 2 == 0) it->mutable_code()->set_code1("4810000" + std::to_string(100'000 + i % 900'000));
    int64_t line = (price * quantity + 500) / 1'000;
    if (i % 5 == 0) {
      it->mutable_discount()->set_group("Карта покупателя");
      it->mutable_discount()->set_modifier(10);
      line -= 10;
    }
    total += line;
  }
  auto* card = sale->add_payments();
  card->set_type_id(1);
  card->set_sum(total / 2);
  card->set_group("visa");
  auto* cash = sale->add_payments();
  cash->set_type_id(0);
  cash->set_sum(total - total / 2 + 500);
  auto* attrs = r.mutable_attrs();
  attrs->set_count(41);
  attrs->set_sum(7'300'000);
  for (const char* rate : {"0", "10", "20", "25"}) (*attrs->mutable_taxes())[rate].set_count(40);
  for (int s = 1; s <= 12; ++s) (*attrs->mutable_sections())[std::to_string(s)].set_count(40);
  return r.SerializeAsString();
}

const bool registered = [] {
  for (int lines : {1, 10, 100, 1'000, 10'000})
    qel::bench::register_pair<qelcore::SaleRequest, qelcore::SaleResponse>(
        "Sale/" + std::to_string(lines), qelcore_create_sale, sale_request(lines), lines);
  qel::bench::register_scaling("Sale/100", qelcore_create_sale, sale_request(100));
  return true;
}();

}  // namespace
#endif

BENCHMARK_MAIN();
