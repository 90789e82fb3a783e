// A bump allocator that one decoded request owns: the sub-messages a request
// carries out of line are placed in its blocks and released all together
// when the request is. Blocks double in size from the first, so the space
// left unused at the end of the last block stays below the space used.
// The arena runs no destructors: whoever places a value destroys it (Box).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qel {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    while (last_ != nullptr) ::operator delete(std::exchange(last_, last_->prev));
  }

  // Memory for a T, built from `args`.
  template <class T, class... Args>
  T* make(Args&&... args) {
    return ::new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

 private:
  struct Block {
    Block* prev;
  };
  static constexpr size_t kFirstBlock = 4096;

  // The first address at or after the free space's start aligned to `align`.
  uintptr_t aligned(size_t align) const {
    return (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t{align} - 1);
  }

  void* allocate(size_t n, size_t align) {
    if (cur_ == nullptr || aligned(align) + n > reinterpret_cast<uintptr_t>(end_)) grow(n + align);
    const uintptr_t at = aligned(align);
    cur_ = reinterpret_cast<char*>(at + n);
    return reinterpret_cast<void*>(at);
  }

  void grow(size_t need) {
    size_t size = next_size_;
    while (size - sizeof(Block) < need) size *= 2;
    next_size_ = size * 2;
    auto* b = static_cast<Block*>(::operator new(size));
    b->prev = last_;
    last_ = b;
    cur_ = reinterpret_cast<char*>(b + 1);
    end_ = reinterpret_cast<char*>(b) + size;
  }

  Block* last_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t next_size_ = kFirstBlock;
};

}  // namespace qel
