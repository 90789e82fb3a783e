// Heap allocations made by the calling thread, counted by wrapping the C
// runtime's allocator (operator new reaches it too): their number and the
// bytes they ask for, a reallocation counting its new size. Include it in
// exactly one file of an executable: it defines malloc, calloc and realloc.
// Sanitizer builds keep their own allocator and count nothing; they define
// QEL_NO_ALLOC_COUNT.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define QEL_NO_ALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_NO_ALLOC_COUNT 1
#endif

namespace qel::alloc {
// Local-exec TLS of the executable: reading it allocates nothing.
inline thread_local uint64_t thread_allocations = 0;
inline thread_local uint64_t thread_bytes = 0;

inline void count(size_t bytes) {
  ++thread_allocations;
  thread_bytes += bytes;
}

// What the calling thread allocated since the snapshot was taken.
struct Tally {
  uint64_t allocations = 0;
  uint64_t bytes = 0;
};

class Snapshot {
 public:
  Snapshot() : allocations_(thread_allocations), bytes_(thread_bytes) {}
  Tally since() const { return {thread_allocations - allocations_, thread_bytes - bytes_}; }

 private:
  uint64_t allocations_;
  uint64_t bytes_;
};
}  // namespace qel::alloc

#ifndef QEL_NO_ALLOC_COUNT
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t n) {
  qel::alloc::count(n);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  size_t total = 0;
  qel::alloc::count(__builtin_mul_overflow(n, size, &total) ? SIZE_MAX : total);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  qel::alloc::count(n);
  return __libc_realloc(p, n);
}
}
#endif
