// Requests whose decoded form is far larger than their bytes
// (tests/support/hostile_requests.hpp) through the C interface, against
// libprotobuf's generated classes parsing the same bytes into the matching
// request. `bytes` and `allocs` count what one call asks of the heap,
// `request` is the request's length in bytes.
//
// The operation's side runs for a short minimum time: a call that takes a
// second or more then runs once, so a decoder that spends gigabytes on these
// requests can still be measured. The cases run one after the other, never
// side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "qelcore.pb.h"
#include "support/hostile_requests.hpp"

namespace {

using qel::bench::call_operation;
using qel::hostile::Kind;

template <class Request>
void parse(const std::string& req) {
  Request parsed;
  benchmark::DoNotOptimize(parsed.ParseFromString(req));
}

void call_reference(Kind kind, const std::string& req) {
  switch (kind) {
    case Kind::report: return parse<qelcore::ReportRequest>(req);
    case Kind::sale: return parse<qelcore::SaleRequest>(req);
    case Kind::refund: return parse<qelcore::RefundRequest>(req);
    case Kind::rollback: return parse<qelcore::RollbackRequest>(req);
    case Kind::order: return parse<qelcore::OrderRequest>(req);
  }
}

template <class Call>
void measure(benchmark::State& state, const std::string& req, Call&& call) {
  const qel::bench::AllocationCounter allocs;
  for (auto _ : state) call();
  allocs.report(state);
  state.counters["request"] = static_cast<double>(req.size());
}

const bool registered = [] {
  auto all = qel::hostile::requests();
  for (auto& r : qel::hostile::empty_part_requests()) all.push_back(std::move(r));
  for (auto& r : all) {
    const auto req = std::make_shared<const qel::hostile::Request>(std::move(r));
    benchmark::RegisterBenchmark(("Hostile/" + req->name + "/qelcore").c_str(),
                                 [req](benchmark::State& s) {
                                   measure(s, req->bytes, [&] { call_operation(req->run, req->bytes); });
                                 })
        ->MinTime(0.1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Hostile/" + req->name + "/libprotobuf").c_str(),
                                 [req](benchmark::State& s) {
                                   measure(s, req->bytes, [&] { call_reference(req->kind, req->bytes); });
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
#endif

BENCHMARK_MAIN();
