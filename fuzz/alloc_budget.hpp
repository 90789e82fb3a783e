// The bound on what one call of the library asks of the heap: at most
// kBytesPerInputByte per byte of its input plus kMinimalCallBytes. A fuzz
// target opens an AllocBudget just before it calls the library and checks it
// just after, so its own work on the answer is not counted; freeing the
// answer afterwards asks for nothing. A call past the bound is a finding: one
// line on file descriptor 2 (the targets send the stdio stream stderr to
// /dev/null) and abort(), so that libFuzzer keeps the input and a replay of
// the corpus fails. The excess over the per-byte part is also fed to
// libFuzzer as coverage (excess_bits), so that it keeps and grows the inputs
// that cost the most.
//
// Every allocation of the calling thread is counted, operator new included,
// each reallocation by its new size:
// - in sanitizer builds (the fuzz build, the Debug sanitizer build of the
//   replays) by a malloc hook of the sanitizer's allocator;
// - otherwise by the malloc wrapper of tests/support/alloc_count.hpp, which
//   this header defines; it is included by exactly one file of each target.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/alloc_count.hpp"

#ifdef QEL_NO_ALLOC_COUNT
// Declared here because gcc ships no <sanitizer/allocator_interface.h>; its
// runtime, like clang's, defines the function.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace qel::fuzz {

inline constexpr uint64_t kBytesPerInputByte = 128;
// What a call needs whatever its size. Over the seed corpora of all targets,
// no seed asks for more than 128 bytes per byte, the largest ask is 21,962
// bytes (a 191-byte report) and the largest excess is 4,195 bytes (the empty
// input's error reply). 64 KiB leaves room for fixed costs to grow; a few KiB
// of repeated empty parts, at hundreds of bytes per byte, still go past it.
inline constexpr uint64_t kMinimalCallBytes = 64 * 1024;

inline uint64_t alloc_bound(size_t input_size) {
  return kBytesPerInputByte * input_size + kMinimalCallBytes;
}

// One flag per bit length of a call's excess over kBytesPerInputByte per
// byte. libFuzzer reads this section as coverage, so an input that doubles
// the excess is new and kept to be grown further; elsewhere it is unread.
__attribute__((section("__libfuzzer_extra_counters"))) static uint8_t excess_bits[65];

#ifdef QEL_NO_ALLOC_COUNT
inline void count_hook(const volatile void*, size_t size) { qel::alloc::count(size); }
inline void ignore_free(const volatile void*) {}
#endif

class AllocBudget {
 public:
  explicit AllocBudget(size_t input_size) : input_size_(input_size) {
#ifdef QEL_NO_ALLOC_COUNT
    // Installed once, at the first call; the sanitizer takes a few hooks
    // (libFuzzer has its own). Counting nothing would pass every call.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(count_hook, ignore_free) != 0;
    if (!installed) {
      dprintf(2, "allocation budget: cannot install the sanitizer's malloc hook\n");
      std::abort();
    }
#endif
    start_ = qel::alloc::Snapshot();
  }

  uint64_t asked() const { return start_.since().bytes; }
  bool exceeded() const { return asked() > alloc_bound(input_size_); }

  // Reports a finding and aborts when the call asked for more than the bound.
  void check() const {
    const uint64_t bytes = asked();
    const uint64_t allowed = kBytesPerInputByte * input_size_;
    if (bytes > allowed) excess_bits[64 - __builtin_clzll(bytes - allowed)] = 1;
    if (!exceeded()) return;
    dprintf(2, "allocation budget exceeded: %" PRIu64 " bytes asked for an input of %zu bytes, bound %" PRIu64
               " (%" PRIu64 " per byte + %" PRIu64 ")\n",
            bytes, input_size_, alloc_bound(input_size_), kBytesPerInputByte, kMinimalCallBytes);
    std::abort();
  }

 private:
  size_t input_size_;
  qel::alloc::Snapshot start_;
};

}  // namespace qel::fuzz
