// The sale through the C interface for receipts of 1 to 10,000 lines, against
// libprotobuf's generated classes only parsing the same request and
// serializing the same response. `per_line` of the qelcore benchmarks is the
// time per line of the whole sale.
#include <benchmark/benchmark.h>

#include <string>

#ifdef QEL_HAVE_PROTOBUF
#include "operation_pair.hpp"
#include "receipt_request.hpp"
#include "qelcore.pb.h"

namespace {

// The benchmarks' receipt (receipt_request.hpp) with a VAT rate on every
// line and 500 of change, after 40 receipts of the shift.
std::string sale_request(int lines) {
  qelcore::SaleRequest r;
  const uint32_t rates[] = {20, 10, 0, 20, 25};
  qel::bench::fill_receipt_request(r, lines, 2'500'000, 500,
                                   [&](qelcore::Item& it, int i) { it.set_tax_rate(rates[i % 5]); });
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
