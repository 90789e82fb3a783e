// A text that either views bytes which outlive it or owns its own string.
//
// Decoding a request views the request's bytes, which the host keeps until
// the call returns, so no text of a request is copied. A text an operation
// makes itself (a counter key formatted from a number) or a test builds by
// hand owns its storage. Copies and moves keep the form: a copy of a view
// views the same bytes, a copy of an owned text owns a copy.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qel {

class Text {
 public:
  Text() = default;
  Text(std::string text) : owned_(std::move(text)), view_(owned_) {}
  Text(const char* text) : owned_(text), view_(owned_) {}

  // A view of `text`, which must outlive this value and every copy of it.
  static Text view_of(std::string_view text) {
    Text t;
    t.assign_view(text);
    return t;
  }

  // Makes this text a view of `text`, on the terms of view_of.
  void assign_view(std::string_view text) {
    owned_.clear();
    view_ = text;
  }

  Text(const Text& o) : owned_(o.owned_), view_(o.owned() ? std::string_view(owned_) : o.view_) {}
  // The moved-from text is left empty.
  Text(Text&& o) noexcept : Text(std::move(o), o.owned()) {}
  Text& operator=(const Text& o) { return *this = Text(o); }
  Text& operator=(Text&& o) noexcept {
    if (this == &o) return *this;
    if (o.owned()) {
      owned_ = std::move(o.owned_);
      view_ = owned_;
      o.owned_.clear();
    } else {
      owned_.clear();
      view_ = o.view_;
    }
    o.view_ = {};
    return *this;
  }
  ~Text() = default;

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  std::string str() const { return std::string(view_); }

  const char* data() const { return view_.data(); }
  size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  auto begin() const { return view_.begin(); }
  auto end() const { return view_.end(); }

  // Keeps the first `n` bytes (n at most size()), in either form.
  void truncate(size_t n) {
    if (owned()) {
      owned_.resize(n);
      view_ = owned_;
    } else {
      view_ = view_.substr(0, n);
    }
  }

  friend bool operator==(const Text& a, const Text& b) { return a.view_ == b.view_; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) { return a.view_ <=> b.view_; }

  // Against anything that is a string_view: string literals, std::string.
  template <class S>
    requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, Text>)
  friend bool operator==(const Text& a, const S& b) {
    return a.view_ == std::string_view(b);
  }
  template <class S>
    requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, Text>)
  friend std::strong_ordering operator<=>(const Text& a, const S& b) {
    return a.view_ <=> std::string_view(b);
  }

 private:
  Text(Text&& o, bool owned) noexcept
      : owned_(std::move(o.owned_)), view_(owned ? std::string_view(owned_) : o.view_) {
    o.owned_.clear();
    o.view_ = {};
  }

  // An owned text views its own string; a view never does.
  bool owned() const { return view_.data() == owned_.data(); }

  std::string owned_;
  std::string_view view_;
};

}  // namespace qel
