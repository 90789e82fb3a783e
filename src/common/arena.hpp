// A bump allocator that one decoded request owns: the sub-messages a request
// carries out of line, and the small rooms of its lists and maps, are placed
// in its blocks and released all together when the request is. Blocks double
// in size from the first up to 1 MiB, so that a small request takes one or
// two blocks and a large one wastes at most the end of its last block.
//
// The arena runs no destructors: whoever places a value destroys it (Box,
// SmallVector). Memory handed back (`give_back`, a value a later one of the
// same key replaced) is kept on a list per size and placed again first, so
// that a request which replaces a value over and over holds one value's room,
// not one per occurrence.
//
// The arena also keeps the request's memory budget: every byte decoding takes,
// from the arena's blocks or from the heap (`charge`), counts against it, and
// what would pass it is refused, so that no request makes the decoder hold
// memory out of proportion to its size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace qel {

class Arena {
 public:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
  // Everything placed here is aligned to this; values of larger alignment are not.
  static constexpr size_t kAlign = alignof(std::max_align_t);

  explicit Arena(size_t budget = kUnlimited) : budget_(budget) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    while (last_ != nullptr) ::operator delete(std::exchange(last_, last_->prev));
  }

  // Counts `n` bytes taken elsewhere (on the heap) for the request; false,
  // counting nothing, when they would pass the budget.
  [[nodiscard]] bool charge(size_t n) {
    if (n > budget_ - spent_) return false;
    spent_ += n;
    return true;
  }
  size_t spent() const { return spent_; }

  // `n` bytes aligned to kAlign, a room handed back first, or null when a new
  // block would pass the budget.
  [[nodiscard]] void* allocate(size_t n) {
    n = rounded(n);
    if (lists_ != 0) [[unlikely]] {
      if (FreeList* list = free_list(n, false); list != nullptr && list->head != nullptr) {
        FreeRoom* room = list->head;
        list->head = room->next;
        return room;
      }
    }
    if (static_cast<size_t>(end_ - cur_) < n) [[unlikely]] {
      if (!grow(n)) return nullptr;
    }
    void* p = cur_;
    cur_ += n;
    return p;
  }

  // A T built from `args`, or null over budget.
  template <class T, class... Args>
  [[nodiscard]] T* make(Args&&... args) {
    static_assert(alignof(T) <= kAlign);
    void* p = allocate(sizeof(T));
    return p == nullptr ? nullptr : ::new (p) T(std::forward<Args>(args)...);
  }

  // Takes back the `n` bytes at `p`, which `allocate(n)` gave and nothing
  // uses any more, to be placed again. Rooms of more sizes than the arena
  // keeps lists for stay unused until the request is released.
  void give_back(void* p, size_t n) {
    FreeList* list = free_list(rounded(n), true);
    if (list == nullptr) return;
    auto* room = ::new (p) FreeRoom{list->head};
    list->head = room;
  }

 private:
  struct Block {
    alignas(kAlign) Block* prev;
  };
  struct FreeRoom {
    FreeRoom* next;
  };
  struct FreeList {  // no initializers: only the first lists_ are in use
    size_t size;
    FreeRoom* head;
  };
  static constexpr size_t kFirstBlock = 4096;
  static constexpr size_t kLargestBlock = size_t{1} << 20;
  // A request's rooms come in few sizes: its boxed messages' and the short
  // rooms of its maps.
  static constexpr size_t kFreeLists = 16;

  static size_t rounded(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

  // The list of rooms of `n` bytes; made when `add` and there is a list left.
  FreeList* free_list(size_t n, bool add) {
    for (size_t i = 0; i < lists_; ++i)
      if (free_[i].size == n) return &free_[i];
    if (!add || lists_ == kFreeLists) return nullptr;
    free_[lists_] = {n, nullptr};
    return &free_[lists_++];
  }

  bool grow(size_t need) {
    size_t size = next_size_;
    while (size - sizeof(Block) < need) size *= 2;
    if (!charge(size)) return false;
    next_size_ = std::min(size * 2, kLargestBlock);
    auto* b = static_cast<Block*>(::operator new(size));
    b->prev = last_;
    last_ = b;
    cur_ = reinterpret_cast<char*>(b + 1);
    end_ = reinterpret_cast<char*>(b) + size;
    return true;
  }

  Block* last_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t next_size_ = kFirstBlock;
  size_t budget_;
  size_t spent_ = 0;
  size_t lists_ = 0;
  FreeList free_[kFreeLists];
};

}  // namespace qel
