// Each cash operation through the C interface, against libprotobuf's
// generated classes only parsing the same request and serializing the same
// response. The ratio of the two times is the figure of interest; the paired
// benchmarks measure it directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "qelcore.h"

#ifdef QEL_HAVE_PROTOBUF
#include "qelcore.pb.h"

namespace {

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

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

std::string run_once(OperationFn fn, const std::string& req) {
  uint8_t* out = nullptr;
  size_t len = 0;
  if (fn(reinterpret_cast<const uint8_t*>(req.data()), req.size(), &out, &len) != QELCORE_OK)
    std::abort();
  std::string resp(reinterpret_cast<const char*>(out), len);
  qelcore_free_buffer(out, len);
  return resp;
}

// One call of the operation on the request, its response released.
inline void call_operation(OperationFn fn, const std::string& req) {
  const auto* data = reinterpret_cast<const uint8_t*>(req.data());
  uint8_t* out = nullptr;
  size_t len = 0;
  benchmark::DoNotOptimize(fn(data, req.size(), &out, &len));
  qelcore_free_buffer(out, len);
}

// The reference: libprotobuf parses the request into a fresh message and
// serializes the response the operation returned, already held as a message.
template <class Request, class Response>
void call_reference(const std::string& req, const Response& resp) {
  Request parsed;
  benchmark::DoNotOptimize(parsed.ParseFromString(req));
  std::string out = resp.SerializeAsString();
  benchmark::DoNotOptimize(out.data());
}

template <class Response>
Response parse_response(const std::string& bytes) {
  Response resp;
  if (!resp.ParseFromString(bytes)) std::abort();
  return resp;
}

void operation(benchmark::State& state, OperationFn fn, const std::string& req) {
  for (auto _ : state) call_operation(fn, req);
}

template <class Request, class Response>
void reference(benchmark::State& state, const std::string& req, const std::string& resp_bytes) {
  const auto resp = parse_response<Response>(resp_bytes);
  for (auto _ : state) call_reference<Request>(req, resp);
}

// Both sides in alternating batches of one iteration, so that a machine whose
// speed drifts slows both alike; `ratio` is the operation's time over the
// reference's.
template <class Request, class Response>
void paired(benchmark::State& state, OperationFn fn, const std::string& req,
            const std::string& resp_bytes) {
  constexpr int kBatch = 64;
  using Clock = std::chrono::steady_clock;
  const auto resp = parse_response<Response>(resp_bytes);
  Clock::duration op{}, ref{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) call_operation(fn, req);
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) call_reference<Request>(req, resp);
    const auto t2 = Clock::now();
    op += t1 - t0;
    ref += t2 - t1;
  }
  state.counters["ratio"] = static_cast<double>(op.count()) / static_cast<double>(ref.count());
}

template <class Request, class Response>
void register_pair(const char* name, OperationFn fn, int64_t sum) {
  static const std::string req = make_request<Request>(sum);
  static const std::string resp = run_once(fn, req);
  benchmark::RegisterBenchmark((std::string(name) + "/qelcore").c_str(),
                               [fn](benchmark::State& s) { operation(s, fn, req); });
  benchmark::RegisterBenchmark(
      (std::string(name) + "/libprotobuf").c_str(),
      [](benchmark::State& s) { reference<Request, Response>(s, req, resp); });
  benchmark::RegisterBenchmark((std::string(name) + "/paired").c_str(),
                               [fn](benchmark::State& s) {
                                 paired<Request, Response>(s, fn, req, resp);
                               });
}

const bool registered = [] {
  register_pair<qelcore::DepositRequest, qelcore::DepositResponse>("Deposit",
                                                                   qelcore_create_deposit, 12'345);
  register_pair<qelcore::WithdrawRequest, qelcore::WithdrawResponse>(
      "Withdraw", qelcore_create_withdraw, 12'345);
  register_pair<qelcore::CardHolderWithdrawRequest, qelcore::CardHolderWithdrawResponse>(
      "CardHolderWithdraw", qelcore_create_ch_withdraw, 12'345);
  return true;
}();

}  // namespace
#endif

BENCHMARK_MAIN();
