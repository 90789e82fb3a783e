// The allocation counter of tests/support/alloc_count.hpp as benchmark
// counters. Include it in exactly one file of a benchmark executable: it
// defines malloc, calloc and realloc.
#pragma once

#include <benchmark/benchmark.h>

#include "support/alloc_count.hpp"

namespace qel::bench {

// Counts the allocations of the benchmark's loop: `allocs` is their number
// and `bytes` the bytes they ask for, per iteration (per call when an
// iteration is one call).
class AllocationCounter {
 public:
  void report(benchmark::State& state, double calls_per_iteration = 1) const {
    const alloc::Tally t = start_.since();
    const double calls = static_cast<double>(state.iterations()) * calls_per_iteration;
    const auto per_call = [calls](uint64_t n) {
      return benchmark::Counter(calls > 0 ? static_cast<double>(n) / calls : 0,
                                benchmark::Counter::kAvgThreads);
    };
    state.counters["allocs"] = per_call(t.allocations);
    state.counters["bytes"] = per_call(t.bytes);
  }

 private:
  alloc::Snapshot start_;
};

}  // namespace qel::bench
