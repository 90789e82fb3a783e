// Each cash operation through the C interface, against libprotobuf's
// generated classes only parsing the same request and serializing the same
// response. The ratio of the two times is the figure of interest; the paired
// benchmarks measure it directly.
#include <benchmark/benchmark.h>

#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "qelcore.pb.h"

namespace {

using qel::bench::register_pair;
using qel::bench::register_scaling;

// A register with three currencies, a counted shift and a cashier with a
// Cyrillic name: a request as a host sends it in the middle of a shift.
template <class Request>
std::string make_request(int64_t sum) {
  Request r;
  auto* ctx = r.mutable_context();
  for (const char* c : {"BYN", "USD", "EUR"}) ctx->add_currencies(c);
  ctx->set_ch_max_value(100'000);
  ctx->set_device_id(1'234'567);
  ctx->set_next_doc_number(1'042);
  ctx->set_next_shift_number(88);
  ctx->set_tax_number(190'000'001);
  auto* shift = ctx->mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(1'700'000'000);
  (*shift->mutable_attrs())["BYN"].set_cash_in(2'500'000);
  (*shift->mutable_attrs())["BYN"].set_income(7'300'000);
  (*shift->mutable_attrs())["USD"].set_cash_in(40'000);
  (*shift->mutable_attrs())["EUR"].set_cash_in(15'000);
  auto* header = r.mutable_doc()->mutable_header();
  header->set_cashier("Иванова Мария");
  header->set_currency("BYN");
  header->mutable_at()->set_seconds(1'700'020'000);
  header->set_number(1'041);
  header->set_cashier_id("cashier-0017");
  r.mutable_doc()->set_sum(sum);
  r.mutable_attrs()->mutable_cash()->set_sum(1'250'000);
  r.mutable_attrs()->mutable_cash()->set_count(14);
  return r.SerializeAsString();
}

const bool registered = [] {
  register_pair<qelcore::DepositRequest, qelcore::DepositResponse>(
      "Deposit", qelcore_create_deposit, make_request<qelcore::DepositRequest>(12'345));
  register_pair<qelcore::WithdrawRequest, qelcore::WithdrawResponse>(
      "Withdraw", qelcore_create_withdraw, make_request<qelcore::WithdrawRequest>(12'345));
  register_pair<qelcore::CardHolderWithdrawRequest, qelcore::CardHolderWithdrawResponse>(
      "CardHolderWithdraw", qelcore_create_ch_withdraw,
      make_request<qelcore::CardHolderWithdrawRequest>(12'345));
  register_scaling("Deposit", qelcore_create_deposit,
                   make_request<qelcore::DepositRequest>(12'345));
  return true;
}();

}  // namespace
#endif

BENCHMARK_MAIN();
