// The receipt that the sale and refund benchmarks send: a register in the
// middle of a shift, and `lines` lines as a host sends them (Cyrillic names,
// sections, a code on every other line, a grouped discount on every fifth),
// paid half by card and the rest in cash. The caller adds what is its own:
// a per-line touch (the sale's VAT rates) and the counters so far.
#pragma once

#include <cstdint>
#include <string>

#include "qelcore.pb.h"

namespace qel::bench {

// Fills `r`; `cash_over` is paid in cash beyond the total
// (the change).
template <class Request, class PerLine>
void fill_receipt_request(Request& r, int lines, int64_t cash_in, int64_t cash_over,
                          PerLine per_line) {
  auto* ctx = r.mutable_context();
  for (const char* c : {"BYN", "USD", "EUR"}) ctx->add_currencies(c);
  ctx->set_device_id(1'234'567);
  ctx->set_next_doc_number(1'042);
  ctx->set_next_shift_number(88);
  ctx->set_tax_number(190'000'001);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(1'700'000'000);
  (*shift->mutable_attrs())["BYN"].set_cash_in(cash_in);
  (*shift->mutable_attrs())["BYN"].set_income(7'300'000);
  (*shift->mutable_attrs())["USD"].set_cash_in(40'000);
  auto* doc = r.mutable_doc();
  auto* header = doc->mutable_header();
  header->set_cashier("Иванова Мария");
  header->set_currency("BYN");
  header->mutable_at()->set_seconds(1'700'020'000);
  header->set_number(1'041);
  header->set_cashier_id("cashier-0017");
  int64_t total = 0;
  for (int i = 0; i < lines; ++i) {
    auto* it = doc->add_items();
    it->set_name(i % 2 ? "Молоко 3,2% 1 л" : "Хлеб пшеничный нарезной");
    const int64_t price = 150 + (i % 37) * 11;
    const uint32_t quantity = 1'000 + (i % 3) * 500;
    it->set_price(price);
    it->set_quantity(quantity);
    it->mutable_section()->set_code(1 + i % 12);
    per_line(*it, i);
    if (i % 2 == 0) it->mutable_code()->set_code1("4810000" + std::to_string(100'000 + i % 900'000));
    int64_t line = (price * quantity + 500) / 1'000;
    if (i % 5 == 0) {
      it->mutable_discount()->set_group("Карта покупателя");
      it->mutable_discount()->set_modifier(10);
      line -= 10;
    }
    total += line;
  }
  auto* card = doc->add_payments();
  card->set_type_id(1);
  card->set_sum(total / 2);
  card->set_group("visa");
  auto* cash = doc->add_payments();
  cash->set_type_id(0);
  cash->set_sum(total - total / 2 + cash_over);
}

}  // namespace qel::bench
