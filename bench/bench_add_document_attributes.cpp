// Adding a 100-line receipt's counter set to a shift's receipt counters that
// hold 50 sections, 4 VAT rates and 20 modifier groups (each used for
// discounts and for markups), a third party and card payments in groups.
//
//   BM_AddDocumentAttributes   the addition; `per_line` is its cost per line
//   BM_CopyShiftCounters       a copy of the same accumulated counters, the
//                              price that an addition working on a copy
//                              would pay on every receipt
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/attrs/document_attributes.hpp"
#include "core/attrs/receipt_counter_set.hpp"

namespace {

using qel::messages::DocumentAttributes;
using qel::messages::DocumentAttributeValue;
using qel::messages::GroupedDocumentAttributeValues;
using qel::messages::Modifier;
using qel::messages::PaymentsAttributes;
using qel::messages::Section;
using namespace qel::core;

constexpr int kLines = 100;
constexpr int kSections = 50;
constexpr int kGroups = 20;
constexpr uint32_t kRates[] = {0, 10, 20, 25};

std::string group_name(int i) { return "Постоянный покупатель " + std::to_string(i); }

DocumentAttributes shift_counters() {
  DocumentAttributes acc;
  acc.count = 120;
  acc.sum = 1'500'000;
  for (int s = 1; s <= kSections; ++s) acc.sections[std::to_string(s)] = {30'000, 40, 40'000};
  for (uint32_t rate : kRates) acc.taxes[std::to_string(rate)] = {50'000, 300, 0};
  auto& mods = acc.items_modifiers.emplace();
  for (int g = 0; g < kGroups; ++g) {
    mods.discounts[group_name(g)] = {2'000, 20, 0};
    mods.markups[group_name(g)] = {1'000, 10, 0};
  }
  acc._3party = GroupedDocumentAttributeValues{{{90'000, 9, 0}}, {{"123456789", {90'000, 9, 0}}}};
  acc.marking.emplace().si = DocumentAttributeValue{10'000, 10, 10'000};
  PaymentsAttributes& byn = acc.payments["BYN"];
  byn.cash = DocumentAttributeValue{700'000, 60, 0};
  byn.card = GroupedDocumentAttributeValues{{{800'000, 60, 0}}, {{"visa", {500'000, 40, 0}}, {"mir", {300'000, 20, 0}}}};
  return acc;
}

// The counter set of one receipt, filled line by line as a sale fills it.
DocumentAttributes receipt_counters() {
  DocumentAttributes set;
  set.count = 1;
  int64_t total = 0;
  for (int i = 0; i < kLines; ++i) {
    const int64_t amount = 1'000 + i;
    total += amount;
    const Section section{static_cast<uint32_t>(i % kSections + 1), std::nullopt};
    add_attr_by_section(set, &section, amount, 1000);
    add_attr_by_tax_rate(set, kRates[i % 4], amount / 6);
    std::optional<Modifier> discount, markup;
    if (i % 2 == 0) discount = Modifier{group_name(i % kGroups), std::nullopt, 50};
    if (i % 3 == 0) markup = Modifier{group_name(i % kGroups), std::nullopt, 20};
    build_item_attributes(set, discount ? &*discount : nullptr, markup ? &*markup : nullptr);
    add_attr_by_marking(set, i % 10 == 0, i % 10 == 5, amount);
  }
  set.sum = total;
  add_attr_by_number_key(set._3party, 123'456'789, total);
  PaymentsAttributes paid;
  paid.cash = DocumentAttributeValue{total - 5'000, 1, 0};
  paid.card = GroupedDocumentAttributeValues{{{5'000, 1, 0}}, {{"visa", {5'000, 1, 0}}}};
  if (!add_attr_entry(set, "BYN", paid).ok()) std::abort();
  return set;
}

// The counters with a limit, and their starting values: restoring them keeps
// every iteration within the limits without copying the whole set.
std::vector<std::pair<DocumentAttributeValue*, DocumentAttributeValue>> limited_counters(DocumentAttributes& acc) {
  std::vector<std::pair<DocumentAttributeValue*, DocumentAttributeValue>> out;
  auto keep = [&](DocumentAttributeValue& v) { out.emplace_back(&v, v); };
  keep(*acc._3party->values);
  for (auto& [key, v] : acc._3party->groups) keep(v);
  keep(*acc.marking->si);
  keep(*acc.marking->ukz);
  PaymentsAttributes& byn = acc.payments.at("BYN");
  keep(*byn.cash);
  keep(*byn.card->values);
  for (auto& [key, v] : byn.card->groups) keep(v);
  return out;
}

void BM_AddDocumentAttributes(benchmark::State& state) {
  const DocumentAttributes receipt = receipt_counters();
  DocumentAttributes acc = shift_counters();
  // One addition first, so that every key and part of the receipt exists in
  // the shift's counters as it will after the shift's first such receipt.
  if (!add_document_attributes(acc, receipt).ok()) std::abort();
  const uint32_t count = acc.count;
  const int64_t sum = acc.sum;
  const auto limited = limited_counters(acc);
  for (auto _ : state) {
    acc.count = count;
    acc.sum = sum;
    for (const auto& [counter, start] : limited) *counter = start;
    const auto r = add_document_attributes(acc, receipt);
    benchmark::DoNotOptimize(r);
    if (!r.ok()) {
      state.SkipWithError("addition failed");
      break;
    }
  }
  state.counters["per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddDocumentAttributes);

void BM_CopyShiftCounters(benchmark::State& state) {
  const DocumentAttributes acc = shift_counters();
  for (auto _ : state) {
    DocumentAttributes copy = acc;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyShiftCounters);

}  // namespace

BENCHMARK_MAIN();
