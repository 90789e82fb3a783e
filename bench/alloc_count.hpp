// Heap allocations made by the calling thread, counted by wrapping the C
// runtime's allocator (operator new reaches it too). Include it in exactly one
// file of a benchmark executable: it defines malloc, calloc and realloc.
// Sanitizer builds keep their own allocator and count nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define QEL_BENCH_NO_ALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_BENCH_NO_ALLOC_COUNT 1
#endif

namespace qel::bench {
// Local-exec TLS of the executable: reading it allocates nothing.
inline thread_local uint64_t thread_allocations = 0;
}  // namespace qel::bench

#ifndef QEL_BENCH_NO_ALLOC_COUNT
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t n) {
  ++qel::bench::thread_allocations;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  ++qel::bench::thread_allocations;
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  ++qel::bench::thread_allocations;
  return __libc_realloc(p, n);
}
}
#endif

namespace qel::bench {

// Counts the allocations of the benchmark's loop; `allocs` is their number per
// iteration (per call when an iteration is one call).
class AllocationCounter {
 public:
  AllocationCounter() : start_(thread_allocations) {}
  void report(benchmark::State& state, double calls_per_iteration = 1) const {
    const double n = static_cast<double>(thread_allocations - start_);
    const double calls = static_cast<double>(state.iterations()) * calls_per_iteration;
    state.counters["allocs"] =
        benchmark::Counter(calls > 0 ? n / calls : 0, benchmark::Counter::kAvgThreads);
  }

 private:
  uint64_t start_;
};

}  // namespace qel::bench
