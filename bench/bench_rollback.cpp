// The rollback of a signed 10-line sale through the C interface, against one
// bign_verify of the same document. The signature is the bulk of the work;
// the ratio of the two times (the paired benchmark measures it directly)
// says what everything else costs: decoding the request, reading the sale,
// counting it, writing the rollback document and encoding the response.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "common/owned_bytes.hpp"
#include "converter/docs.hpp"
#include "messages/rollback.hpp"
#include "qelcore.h"
#include "stbsign/bign/ecdsa.hpp"
#include "support/bign_signer.hpp"

namespace {

using namespace qel;
using Bytes = std::vector<uint8_t>;

// Ten lines as a register writes them: sections, names in Cyrillic, plain,
// scanned and marked codes, a discount and a markup here and there; paid
// partly by card, by other means and in cash.
converter::SaleDoc ten_line_sale() {
  converter::SaleDoc sale;
  sale.header = converter::DocHeader{1'234'567, "Иванова Мария", 1'040,
                                     converter::DocDateTime{2023, 11, 15, 10, 30, 0}, "BYN"};
  uint64_t total = 0;
  for (uint8_t i = 0; i < 10; ++i) {
    converter::SaleDocItem item;
    item.section = static_cast<uint8_t>(1 + i % 3);
    if (i % 3 == 0) {
      item.code = {converter::DocItemCode::Plain{1, std::to_string(4'810'000'000'000 + i)}};
    } else if (i % 3 == 1) {
      item.code = {converter::DocItemCode::Scanned{std::nullopt, "0104810000000001215ukz" + std::to_string(i),
                                                   "4810000000001"}};
    } else {
      item.code = {converter::DocItemCode::Marked{"0104810000000001215si-code-" + std::to_string(i),
                                                  std::nullopt, "04810000000001"}};
    }
    item.name = "Товар номер " + std::to_string(i);
    item.quantity = 1'000 + 250 * i;
    item.sum = converter::DocAmount{1'000 + 137ull * i};
    item.discount = converter::DocAmount{i % 4 == 0 ? 50ull : 0};
    item.markup = converter::DocAmount{i % 5 == 0 ? 20ull : 0};
    total += item.sum.minor + item.markup.minor - item.discount.minor;
    sale.items.push_back(std::move(item));
  }
  sale.items_total = converter::DocAmount{total};
  sale.totals = converter::FourAmounts{converter::DocAmount{total}, converter::DocAmount{total - 1'000},
                                       converter::DocAmount{1'000}, converter::DocAmount{500}};
  return sale;
}

struct Fixture {
  Bytes target;
  Bytes signature;
  Bytes key;
  OwnedBytes request;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    f.target = *converter::to_bytes(converter::QelDocument{ten_line_sale()});
    const auto d = test::example_private_key();
    f.signature = test::bign_sign(f.target, d);
    f.key = test::bign_public_key(d);
    messages::RollbackRequest req;
    auto& ctx = req.context.emplace();
    ctx.currencies = {"BYN", "USD", "EUR"};
    ctx.device_id = 1'234'567;
    ctx.next_doc_number = 1'042;
    auto& shift = ctx.shift_ctx.emplace();
    shift.opened_at = messages::Timestamp{1'700'000'000, 0};
    shift.attrs["BYN"] = messages::GeneralAttributes{2'500'000, 7'300'000};
    shift.attrs["USD"] = messages::GeneralAttributes{40'000, 0};
    auto& doc = req.doc.emplace();
    doc.header = messages::Header{"Иванова Мария", "BYN", messages::Timestamp{1'700'020'000, 0},
                                  1'041, "cashier-0017"};
    doc.target = f.target;
    doc.signature = f.signature;
    doc.pub_key = f.key;
    doc.uid = Bytes{'u', 'i', 'd', '-', '1'};
    auto& attrs = req.attrs.emplace();
    attrs.count = 3;
    attrs.sum = 45'000;
    attrs.sections["1"] = messages::DocumentAttributeValue{12'000, 4, 5'000};
    attrs.payments["BYN"].cash = messages::DocumentAttributeValue{9'000, 3, 0};
    f.request = messages::encode_message<OwnedBytes>(req);
    return f;
  }();
  return f;
}

inline void call_rollback(const OwnedBytes& req) {
  uint8_t* out = nullptr;
  size_t len = 0;
  if (qelcore_create_rollback(req.data(), req.size(), &out, &len) != QELCORE_OK) std::abort();
  qelcore_free_buffer(out, len);
}

inline void call_verify(const Fixture& f) {
  benchmark::DoNotOptimize(stbsign::bign_verify(f.target, f.signature, f.key));
}

void BM_Rollback10Lines(benchmark::State& state) {
  const Fixture& f = fixture();
  const qel::bench::AllocationCounter allocs;
  for (auto _ : state) call_rollback(f.request);
  allocs.report(state);
}
BENCHMARK(BM_Rollback10Lines);

void BM_BignVerifyOfTheSale(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) call_verify(f);
}
BENCHMARK(BM_BignVerifyOfTheSale);

// Both sides in alternating batches, so that a machine whose speed drifts
// slows both alike; `ratio` is the rollback's time over the verification's.
void BM_RollbackOverVerifyPaired(benchmark::State& state) {
  constexpr int kBatch = 16;
  using Clock = std::chrono::steady_clock;
  const Fixture& f = fixture();
  Clock::duration op{}, ref{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) call_rollback(f.request);
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) call_verify(f);
    const auto t2 = Clock::now();
    op += t1 - t0;
    ref += t2 - t1;
  }
  state.counters["ratio"] = static_cast<double>(op.count()) / static_cast<double>(ref.count());
}
BENCHMARK(BM_RollbackOverVerifyPaired);

}  // namespace

BENCHMARK_MAIN();
