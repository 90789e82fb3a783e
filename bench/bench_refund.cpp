// The refund through the C interface for receipts of 1, 100 and 10,000 lines,
// against libprotobuf's generated classes only parsing the same request and
// serializing the same response. `per_line` of the qelcore benchmarks is the
// time per line of the whole refund.
#include <benchmark/benchmark.h>

#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "receipt_request.hpp"
#include "qelcore.pb.h"

namespace {

// The benchmarks' receipt (receipt_request.hpp) paid back exactly, from a
// register with cash enough, after 4 refunds of the shift.
std::string refund_request(int lines) {
  qelcore::RefundRequest r;
  qel::bench::fill_receipt_request(r, lines, 900'000'000, 0, [](qelcore::Item&, int) {});
  auto* attrs = r.mutable_attrs();
  attrs->set_count(4);
  attrs->set_sum(73'000);
  for (int s = 1; s <= 12; ++s) (*attrs->mutable_sections())[std::to_string(s)].set_count(4);
  return r.SerializeAsString();
}

const bool registered = [] {
  for (int lines : {1, 100, 10'000})
    qel::bench::register_pair<qelcore::RefundRequest, qelcore::RefundResponse>(
        "Refund/" + std::to_string(lines), qelcore_create_refund, refund_request(lines), lines);
  return true;
}();

}  // namespace
#endif

BENCHMARK_MAIN();
