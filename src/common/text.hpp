// A text that either views bytes which outlive it or owns its own bytes.
//
// Decoding a request views the request's bytes, which the host keeps until
// the call returns, so no text of a request is copied. A text an operation
// makes itself (a counter key formatted from a number) or a test builds by
// hand owns its storage: up to 16 bytes inside the object, longer ones on
// the heap. Copies and moves keep the form: a copy of a view views the same
// bytes, a copy of an owned text owns a copy. The object is three words, as
// texts fill the lines and counter maps of every request.
#pragma once

#include <compare>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qel {

class Text {
 public:
  Text() noexcept = default;
  Text(const std::string& text) { assign_owned(text); }
  Text(const char* text) { assign_owned(text); }

  // A view of `text`, which must outlive this value and every copy of it.
  static Text view_of(std::string_view text) {
    Text t;
    t.assign_view(text);
    return t;
  }

  // Makes this text a view of `text`, on the terms of view_of.
  void assign_view(std::string_view text) noexcept {
    release();
    ptr_ = text.data();
    size_ = text.size();
    kind_ = kView;
  }

  Text(const Text& o) {
    if (o.kind_ == kHeap) assign_owned(o.view());
    else copy_bits(o);
  }
  // The moved-from text is left empty.
  Text(Text&& o) noexcept { take(o); }
  Text& operator=(const Text& o) {
    if (this != &o) *this = Text(o);
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~Text() { release(); }

  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }

  const char* data() const noexcept { return kind_ == kSmall ? small_ : ptr_; }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  auto begin() const noexcept { return view().begin(); }
  auto end() const noexcept { return view().end(); }

  // Keeps the first `n` bytes (n at most size()), in either form.
  void truncate(size_t n) noexcept { size_ = n; }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) { return a.view() <=> b.view(); }

  // Against anything that is a string_view: string literals, std::string.
  template <class S>
    requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, Text>)
  friend bool operator==(const Text& a, const S& b) {
    return a.view() == std::string_view(b);
  }
  template <class S>
    requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, Text>)
  friend std::strong_ordering operator<=>(const Text& a, const S& b) {
    return a.view() <=> std::string_view(b);
  }

 private:
  static constexpr size_t kSmallSize = 16;
  enum Kind : uint8_t { kView, kSmall, kHeap };

  void assign_owned(std::string_view text) {
    if (text.size() <= kSmallSize) {
      if (!text.empty()) std::memcpy(small_, text.data(), text.size());
      kind_ = kSmall;
    } else {
      char* p = new char[text.size()];
      std::memcpy(p, text.data(), text.size());
      ptr_ = p;
      kind_ = kHeap;
    }
    size_ = text.size();
  }
  void copy_bits(const Text& o) noexcept {
    std::memcpy(small_, o.small_, kSmallSize);
    size_ = o.size_;
    kind_ = o.kind_;
  }
  void take(Text& o) noexcept {
    copy_bits(o);
    o.ptr_ = nullptr;
    o.size_ = 0;
    o.kind_ = kView;
  }
  void release() noexcept {
    if (kind_ == kHeap) delete[] ptr_;
  }

  union {
    const char* ptr_;  // the viewed bytes, or the owned heap copy
    char small_[kSmallSize] = {};
  };
  size_t size_ : 56 = 0;
  size_t kind_ : 8 = kView;
};

static_assert(sizeof(Text) == 24);

}  // namespace qel
