// An operation through the C interface against libprotobuf's generated
// classes only parsing the same request and serializing the same response,
// registered as three benchmarks: the operation, the reference, and both in
// alternating batches (`ratio`: the operation's time over the reference's).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "alloc_count.hpp"
#include "qelcore.h"

namespace qel::bench {

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

inline std::string run_once(OperationFn fn, const std::string& req) {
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
  const AllocationCounter allocs;
  for (auto _ : state) call_operation(fn, req);
  allocs.report(state);
  state.SetItemsProcessed(state.iterations());
}

template <class Request, class Response>
void reference(benchmark::State& state, const std::string& req, const std::string& resp_bytes) {
  const auto resp = parse_response<Response>(resp_bytes);
  const AllocationCounter allocs;
  for (auto _ : state) call_reference<Request>(req, resp);
  allocs.report(state);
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

// Registers "<name>/qelcore", "<name>/libprotobuf" and "<name>/paired" for
// one request; `items` > 0 adds the counter "per_line", the time per line.
template <class Request, class Response>
void register_pair(const std::string& name, OperationFn fn, std::string request, int64_t items = 0) {
  const auto req = std::make_shared<const std::string>(std::move(request));
  const auto resp = std::make_shared<const std::string>(run_once(fn, *req));
  benchmark::RegisterBenchmark((name + "/qelcore").c_str(), [fn, req, items](benchmark::State& s) {
    operation(s, fn, *req);
    if (items > 0)
      s.counters["per_line"] = benchmark::Counter(static_cast<double>(s.iterations() * items),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  });
  benchmark::RegisterBenchmark((name + "/libprotobuf").c_str(), [req, resp](benchmark::State& s) {
    reference<Request, Response>(s, *req, *resp);
  });
  benchmark::RegisterBenchmark((name + "/paired").c_str(), [fn, req, resp](benchmark::State& s) {
    paired<Request, Response>(s, fn, *req, *resp);
  });
}

// Registers "<name>/threads" on 1 and on 8 threads: `items_per_second`, the
// calls per second of all threads together, gives the scaling.
inline void register_scaling(const std::string& name, OperationFn fn, std::string request) {
  const auto req = std::make_shared<const std::string>(std::move(request));
  benchmark::RegisterBenchmark((name + "/threads").c_str(),
                               [fn, req](benchmark::State& s) { operation(s, fn, *req); })
      ->Threads(1)
      ->Threads(8)
      ->UseRealTime();
}

}  // namespace qel::bench
