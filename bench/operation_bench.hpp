// One operation through the C interface against libprotobuf's generated
// classes only parsing the same request and serializing the same response.
// The ratio of the two times is the figure of interest; the paired benchmark
// measures it directly.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "qelcore.h"

namespace qel::bench {

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

// The response of one successful call; any other status aborts the run.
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

// Both sides in alternating batches, so that a machine whose speed drifts
// slows both alike; `ratio` is the operation's time over the reference's.
template <class Request, class Response>
void paired(benchmark::State& state, OperationFn fn, const std::string& req,
            const Response& resp, int batch) {
  using Clock = std::chrono::steady_clock;
  Clock::duration op{}, ref{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) call_operation(fn, req);
    const auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) call_reference<Request>(req, resp);
    const auto t2 = Clock::now();
    op += t1 - t0;
    ref += t2 - t1;
  }
  state.counters["ratio"] = static_cast<double>(op.count()) / static_cast<double>(ref.count());
}

// Registers name/qelcore, name/libprotobuf and name/paired for one request;
// `batch` is the number of calls of each side per paired iteration.
template <class Request, class Response>
void register_pair(const std::string& name, OperationFn fn, std::string request, int batch = 64) {
  const auto* req = new std::string(std::move(request));  // lives as long as the run
  const auto* resp = new Response(parse_response<Response>(run_once(fn, *req)));
  benchmark::RegisterBenchmark((name + "/qelcore").c_str(), [fn, req](benchmark::State& s) {
    for (auto _ : s) call_operation(fn, *req);
  });
  benchmark::RegisterBenchmark((name + "/libprotobuf").c_str(), [req, resp](benchmark::State& s) {
    for (auto _ : s) call_reference<Request>(*req, *resp);
  });
  benchmark::RegisterBenchmark((name + "/paired").c_str(),
                               [fn, req, resp, batch](benchmark::State& s) {
                                 paired<Request>(s, fn, *req, *resp, batch);
                               });
}

}  // namespace qel::bench
