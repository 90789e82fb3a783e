// A vector that holds its first N elements inside itself and goes to the heap
// only when it grows beyond them. Requests carry many short lists (a few
// currencies, one or two payments): kept inline they cost no allocation.
// The decoder may also lend a vector a room of a request's arena
// (`adopt_room`), which the vector uses like its own but never frees.
// The interface is the part of std::vector the code uses; iterators are plain
// pointers, invalidated, as std::vector's, by any growth, insertion or erasure.
// Elements must be movable without throwing, so that growth never has to copy.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace qel {

template <class T, std::size_t N>
class SmallVector {
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_destructible_v<T>,
                "SmallVector moves its elements when it grows and must not fail there");

 public:
  using value_type = T;
  using allocator_type = std::allocator<T>;  // where a heap buffer comes from
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  static constexpr size_type inline_capacity = N;

  SmallVector() noexcept = default;

  explicit SmallVector(size_type n) { resize(n); }
  SmallVector(size_type n, const T& value) {
    reserve(n);
    for (size_type i = 0; i < n; ++i) emplace_back(value);
  }
  template <std::input_iterator It>
  SmallVector(It first, It last) {
    if constexpr (std::forward_iterator<It>) reserve(static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }
  SmallVector(std::initializer_list<T> init) : SmallVector(init.begin(), init.end()) {}

  SmallVector(const SmallVector& other) : SmallVector(other.begin(), other.end()) {}
  SmallVector(SmallVector&& other) noexcept { take(other); }

  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) noexcept {
    if (this != &other) {
      clear();
      release();
      take(other);
    }
    return *this;
  }
  SmallVector& operator=(std::initializer_list<T> init) {
    assign(init.begin(), init.end());
    return *this;
  }

  ~SmallVector() {
    destroy(data_, data_ + size_);
    release();
  }

  template <std::input_iterator It>
  void assign(It first, It last) {
    clear();
    if constexpr (std::forward_iterator<It>) reserve(static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }

  // ---- size and capacity

  size_type size() const noexcept { return size_; }
  size_type capacity() const noexcept { return capacity_ & ~kBorrowed; }
  bool empty() const noexcept { return size_ == 0; }
  // True while the elements live in the inline storage.
  bool is_inline() const noexcept { return data_ == inline_data(); }
  // True while the elements live in a borrowed room (adopt_room).
  bool room_borrowed() const noexcept { return (capacity_ & kBorrowed) != 0; }

  void reserve(size_type n) {
    if (n > capacity()) relocate(n);
  }

  // The capacity the next growth of a full vector takes: double, at least four.
  size_type next_capacity() const { return grown_capacity(size_ + 1); }

  // Moves the elements into `room`, `cap` elements long and at least size()
  // of them, which the vector then uses. A room taken from the heap with
  // std::allocator<T> becomes the vector's own; a borrowed one is never
  // freed by it, and its lender must outlive it (a request's arena).
  void adopt_room(T* room, size_type cap, bool borrowed) noexcept {
    assert(cap >= size_ && cap < kBorrowed);
    move_into(room);
    adopt(room, borrowed ? cap | kBorrowed : cap);
  }
  // The borrowed room's address with the vector emptied and back to its
  // inline storage, for the lender to take back; null for any other room
  // (which the vector keeps, emptied).
  T* release_borrowed_room() noexcept {
    clear();
    if ((capacity_ & kBorrowed) == 0) return nullptr;
    T* room = data_;
    data_ = inline_data();
    capacity_ = N;
    return room;
  }

  void resize(size_type n) {
    if (n < size_) {
      destroy(data_ + n, data_ + size_);
      size_ = n;
      return;
    }
    reserve(n);
    for (; size_ < n; ++size_) ::new (static_cast<void*>(data_ + size_)) T();
  }

  void clear() noexcept {
    destroy(data_, data_ + size_);
    size_ = 0;
  }

  // ---- access

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  T& operator[](size_type i) noexcept {
    assert(i < size_);
    return data_[i];
  }
  const T& operator[](size_type i) const noexcept {
    assert(i < size_);
    return data_[i];
  }
  T& front() noexcept { return (*this)[0]; }
  const T& front() const noexcept { return (*this)[0]; }
  T& back() noexcept { return (*this)[size_ - 1]; }
  const T& back() const noexcept { return (*this)[size_ - 1]; }

  // ---- modifiers

  // The arguments may refer to an element of this vector: the new element is
  // built before any element moves.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity()) {
      ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
    } else {
      const size_type cap = grown_capacity(size_ + 1);
      T* fresh = allocate(cap);
      ::new (static_cast<void*>(fresh + size_)) T(std::forward<Args>(args)...);
      move_into(fresh);
      adopt(fresh, cap);
    }
    return data_[size_++];
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

  void pop_back() noexcept {
    assert(size_ > 0);
    --size_;
    std::destroy_at(data_ + size_);
  }

  template <class... Args>
  iterator emplace(const_iterator pos, Args&&... args) {
    const size_type at = index_of(pos);
    if (at == size_) {
      emplace_back(std::forward<Args>(args)...);
      return data_ + at;
    }
    T value(std::forward<Args>(args)...);  // before anything moves, as in emplace_back
    if (size_ == capacity()) relocate(grown_capacity(size_ + 1));
    ::new (static_cast<void*>(data_ + size_)) T(std::move(data_[size_ - 1]));
    std::move_backward(data_ + at, data_ + size_ - 1, data_ + size_);
    ++size_;
    data_[at] = std::move(value);
    return data_ + at;
  }
  iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
  iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }

  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const size_type from = index_of(first);
    const size_type to = index_of(last);
    assert(from <= to && to <= size_);
    if (from != to) {
      std::move(data_ + to, data_ + size_, data_ + from);
      destroy(data_ + size_ - (to - from), data_ + size_);
      size_ -= to - from;
    }
    return data_ + from;
  }

  template <std::size_t M>
  friend bool operator==(const SmallVector& a, const SmallVector<T, M>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  template <class, std::size_t>
  friend class SmallVector;

  // The top bit of capacity_ marks a borrowed room.
  static constexpr size_type kBorrowed = size_type{1} << (8 * sizeof(size_type) - 1);

  struct NoStorage {};
  struct alignas(T) InlineStorage {
    unsigned char bytes[sizeof(T) * (N == 0 ? 1 : N)];
  };
  using Storage = std::conditional_t<N == 0, NoStorage, InlineStorage>;

  T* inline_data() noexcept {
    if constexpr (N == 0) return nullptr;
    else return reinterpret_cast<T*>(storage_.bytes);
  }
  const T* inline_data() const noexcept { return const_cast<SmallVector*>(this)->inline_data(); }

  size_type index_of(const_iterator it) const noexcept { return static_cast<size_type>(it - data_); }

  // Doubling growth, at least `needed` and at least four: most vectors that
  // leave their inline storage stay short.
  size_type grown_capacity(size_type needed) const {
    return std::max(needed, capacity() < 2 ? size_type{4} : capacity() * 2);
  }

  static T* allocate(size_type n) { return std::allocator<T>().allocate(n); }

  static void destroy(T* first, T* last) noexcept { std::destroy(first, last); }

  // Moves the elements into `fresh` and ends them here; size_ is unchanged.
  void move_into(T* fresh) noexcept {
    std::uninitialized_move(data_, data_ + size_, fresh);
    destroy(data_, data_ + size_);
  }

  void adopt(T* fresh, size_type cap) noexcept {
    release();
    data_ = fresh;
    capacity_ = cap;
  }

  void relocate(size_type cap) {
    T* fresh = allocate(cap);
    move_into(fresh);
    adopt(fresh, cap);
  }

  // Frees a heap buffer (the elements are already gone) and goes back inline.
  void release() noexcept {
    if (!is_inline() && (capacity_ & kBorrowed) == 0) std::allocator<T>().deallocate(data_, capacity_);
    data_ = inline_data();
    capacity_ = N;
  }

  // Takes the elements of `other`, which is left empty; this one is empty and inline.
  void take(SmallVector& other) noexcept {
    if constexpr (N > 0) {
      if (other.is_inline()) {
        std::uninitialized_move(other.data_, other.data_ + other.size_, data_);
        size_ = other.size_;
        other.clear();
        return;
      }
    }
    {  // without inline storage an empty vector has no buffer: taken the same way
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_data();
      other.size_ = 0;
      other.capacity_ = N;
    }
  }

  size_type size_ = 0;
  size_type capacity_ = N;
  T* data_ = inline_data();
  [[no_unique_address]] Storage storage_;
};

}  // namespace qel
