// An optional value held out of line: one pointer, null when absent. Large
// optional parts of a message are boxed so that a message which lacks them
// costs a pointer each, not their whole size. A value is placed either on the
// heap or in an Arena that outlives the box (the decoder's way: one request's
// values share its arena); the box destroys it either way and frees only what
// it took from the heap. Copies are always made on the heap.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/arena.hpp"

namespace qel {

template <class T>
class Box {
  static_assert(alignof(T) >= 2, "the lowest bit of the pointer tells an arena's value");

 public:
  using value_type = T;

  Box() noexcept = default;
  Box(std::nullopt_t) noexcept {}
  Box(const T& v) : bits_(heap(new T(v))) {}
  Box(T&& v) : bits_(heap(new T(std::move(v)))) {}
  Box(const Box& o) : bits_(o ? heap(new T(*o)) : 0) {}
  Box(Box&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
  ~Box() { reset(); }

  Box& operator=(const Box& o) {
    if (this != &o) *this = o ? Box(*o) : Box();
    return *this;
  }
  Box& operator=(Box&& o) noexcept {
    if (this != &o) {
      reset();
      bits_ = std::exchange(o.bits_, 0);
    }
    return *this;
  }
  Box& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  Box& operator=(const T& v) { return assign(v); }
  Box& operator=(T&& v) { return assign(std::move(v)); }

  explicit operator bool() const noexcept { return bits_ != 0; }
  bool has_value() const noexcept { return bits_ != 0; }
  T* get() const noexcept { return reinterpret_cast<T*>(bits_ & ~uintptr_t{1}); }
  T& operator*() const noexcept {
    assert(bits_ != 0);
    return *get();
  }
  T* operator->() const noexcept { return &**this; }

  // A fresh value built from `args`, on the heap.
  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    bits_ = heap(new T(std::forward<Args>(args)...));
    return *get();
  }
  // A fresh default value in `arena`, or on the heap without one; null when
  // the arena's budget is spent.
  T* emplace_in(Arena* arena) {
    if (arena == nullptr) return &emplace();
    reset();
    T* p = arena->make<T>();
    if (p != nullptr) bits_ = reinterpret_cast<uintptr_t>(p) | 1;
    return p;
  }

  // Ends the value and, when it lives in `arena`, hands its room back there.
  void reset_into(Arena& arena) noexcept {
    if ((bits_ & 1) == 0) return reset();
    T* p = get();
    p->~T();
    arena.give_back(p, sizeof(T));
    bits_ = 0;
  }

  void reset() noexcept {
    if (bits_ == 0) return;
    T* p = get();
    if (bits_ & 1) p->~T();
    else delete p;
    bits_ = 0;
  }

  friend bool operator==(const Box& a, const Box& b) {
    return a && b ? *a == *b : !a && !b;
  }
  friend bool operator==(const Box& a, std::nullopt_t) { return !a; }

 private:
  static uintptr_t heap(T* p) { return reinterpret_cast<uintptr_t>(p); }

  template <class V>
  Box& assign(V&& v) {
    if (*this) **this = std::forward<V>(v);
    else bits_ = heap(new T(std::forward<V>(v)));
    return *this;
  }

  uintptr_t bits_ = 0;
};

}  // namespace qel
