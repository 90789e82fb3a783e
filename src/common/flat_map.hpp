// A map kept as a sorted SmallVector of (key, value) pairs: a request's maps
// hold a few entries, which then live inline, are found by a short binary
// search and are iterated in increasing key order exactly as std::map
// iterates them (the responses are encoded in that order).
//
// Keys that read as std::string_view (std::string, text views) are compared
// as bytes, and any such text finds them (`find(std::string_view)`).
//
// Inserting a key that sorts before others moves those others. Two ways keep
// large maps linear or n log n where entries come in bulk:
// - `append` then `normalize`: entries are added in any order, then sorted
//   once; of equal keys the last appended wins (the decoder's path);
// - `insert_missing_keys`: every key of another sorted map gets an entry in
//   one merging pass.
// Iterators are pointers, invalidated by every insertion and erasure.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/small_vector.hpp"

namespace qel {

// A key as it is compared: as a string_view where it converts to one.
template <class T>
decltype(auto) key_view(const T& key) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string_view(key);
  else return (key);
}

template <class A, class B>
bool key_less(const A& a, const B& b) {
  return key_view(a) < key_view(b);
}

template <class K, class V, std::size_t N>
class FlatMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using size_type = std::size_t;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  static constexpr size_type inline_capacity = N;

  FlatMap() = default;
  // As std::map's: of equal keys the first is kept.
  FlatMap(std::initializer_list<value_type> init) {
    for (const value_type& e : init) try_emplace(e.first, e.second);
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  size_type size() const noexcept { return entries_.size(); }
  size_type capacity() const noexcept { return entries_.capacity(); }
  bool empty() const noexcept { return entries_.empty(); }
  void clear() noexcept { entries_.clear(); }
  void reserve(size_type n) { entries_.reserve(n); }
  // The entries' room, as SmallVector's: the decoder places it.
  size_type next_capacity() const { return entries_.next_capacity(); }
  void adopt_room(value_type* room, size_type cap, bool borrowed) noexcept {
    entries_.adopt_room(room, cap, borrowed);
  }
  bool room_borrowed() const noexcept { return entries_.room_borrowed(); }
  value_type* release_borrowed_room() noexcept { return entries_.release_borrowed_room(); }

  // ---- lookup: `key` is a K or anything compared like one

  template <class Key>
  iterator lower_bound(const Key& key) {
    return std::lower_bound(begin(), end(), key,
                            [](const value_type& e, const Key& k) { return key_less(e.first, k); });
  }
  template <class Key>
  const_iterator lower_bound(const Key& key) const {
    return const_cast<FlatMap*>(this)->lower_bound(key);
  }

  template <class Key>
  iterator find(const Key& key) {
    const iterator it = lower_bound(key);
    return it != end() && !key_less(key, it->first) ? it : end();
  }
  template <class Key>
  const_iterator find(const Key& key) const {
    return const_cast<FlatMap*>(this)->find(key);
  }

  // As std::map's: the value of `key`, which must be there.
  template <class Key>
  V& at(const Key& key) {
    const iterator it = find(key);
    if (it == end()) throw std::out_of_range("FlatMap::at: no such key");
    return it->second;
  }
  template <class Key>
  const V& at(const Key& key) const {
    return const_cast<FlatMap*>(this)->at(key);
  }

  template <class Key>
  bool contains(const Key& key) const {
    return find(key) != end();
  }
  template <class Key>
  size_type count(const Key& key) const {
    return contains(key) ? 1 : 0;
  }

  // ---- insertion

  // The entry of `key`, its value built from `args` when it is new. A key
  // above every other is appended without a search.
  template <class Key, class... Args>
    requires(!std::is_convertible_v<Key, const_iterator>)
  std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args) {
    if (empty() || key_less(entries_.back().first, key)) {
      entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(K(std::forward<Key>(key))),
                            std::forward_as_tuple(std::forward<Args>(args)...));
      return {end() - 1, true};
    }
    const iterator it = lower_bound(key);
    if (!key_less(key, it->first)) return {it, false};
    return {emplace_at(it, std::forward<Key>(key), std::forward<Args>(args)...), true};
  }

  // As above, with `hint` the place of `key` when it is right (then no search).
  template <class Key, class... Args>
  iterator try_emplace(const_iterator hint, Key&& key, Args&&... args) {
    const bool after_prev = hint == begin() || key_less((hint - 1)->first, key);
    if (after_prev && (hint == end() || key_less(key, hint->first)))
      return emplace_at(hint, std::forward<Key>(key), std::forward<Args>(args)...);
    if (after_prev && hint != end() && !key_less(hint->first, key))
      return begin() + (hint - begin());  // the key itself
    return try_emplace(std::forward<Key>(key), std::forward<Args>(args)...).first;
  }

  template <class Key, class... Args>
    requires(!std::is_convertible_v<Key, const_iterator>)
  std::pair<iterator, bool> emplace(Key&& key, Args&&... args) {
    return try_emplace(std::forward<Key>(key), std::forward<Args>(args)...);
  }
  template <class Key, class... Args>
  iterator emplace_hint(const_iterator hint, Key&& key, Args&&... args) {
    return try_emplace(hint, std::forward<Key>(key), std::forward<Args>(args)...);
  }

  template <class Key, class M>
  std::pair<iterator, bool> insert_or_assign(Key&& key, M&& value) {
    auto [it, fresh] = try_emplace(std::forward<Key>(key), std::forward<M>(value));
    if (!fresh) it->second = std::forward<M>(value);
    return {it, fresh};
  }

  template <class Key>
  V& operator[](Key&& key) {
    return try_emplace(std::forward<Key>(key)).first->second;
  }

  // ---- erasure

  iterator erase(const_iterator pos) { return entries_.erase(pos); }
  iterator erase(const_iterator first, const_iterator last) { return entries_.erase(first, last); }
  template <class Key>
    requires(!std::is_convertible_v<const Key&, const_iterator>)
  size_type erase(const Key& key) {
    const iterator it = find(key);
    if (it == end()) return 0;
    erase(it);
    return 1;
  }

  // ---- bulk

  // Adds an entry in any order; the map is not sorted again until `normalize`,
  // and only `append` and `normalize` may be used until then.
  template <class Key, class M>
  void append(Key&& key, M&& value) {
    entries_.emplace_back(K(std::forward<Key>(key)), std::forward<M>(value));
  }
  // An entry of empty key and value, to be filled where it stands.
  value_type& append() { return entries_.emplace_back(); }

  // Sorts the appended entries by key. Entries of equal keys become one:
  // `fold(kept, later)` takes each later one into the first, in the order
  // they were appended; by default the last one appended wins. Nothing moves
  // when the entries are in order already.
  template <class Fold>
  void normalize(Fold fold) {
    const auto unordered = std::adjacent_find(
        begin(), end(), [](const value_type& a, const value_type& b) { return !key_less(a.first, b.first); });
    if (unordered == end()) return;
    sort_stably();
    iterator out = begin();
    for (iterator it = begin(); it != end(); ++out) {
      if (out != it) *out = std::move(*it);
      for (++it; it != end() && !key_less(out->first, it->first); ++it) fold(out->second, std::move(it->second));
    }
    entries_.erase(out, end());
  }
  void normalize() {
    normalize([](V& kept, V&& later) { kept = std::move(later); });
  }

  // Every key of `keys`, a sorted range of pairs without equal keys (another
  // map), that this map lacks gets an entry with a default value. One merging
  // pass: each entry here moves at most once.
  template <class Range>
  void insert_missing_keys(const Range& keys) {
    size_type missing = 0;
    const_iterator at = begin();
    for (const auto& e : keys) {
      while (at != end() && key_less(at->first, e.first)) ++at;
      if (at == end() || key_less(e.first, at->first)) ++missing;
      else ++at;
    }
    if (missing == 0) return;
    size_type have = size();
    size_type write = have + missing;
    entries_.resize(write);
    value_type* const data = entries_.data();
    auto key = std::end(keys);
    while (write > have) {  // from the back: the largest key goes last
      const auto& k = std::prev(key)->first;
      if (have > 0 && !key_less(data[have - 1].first, k)) {
        if (!key_less(k, data[have - 1].first)) --key;  // present already
        data[--write] = std::move(data[--have]);
      } else {
        data[--write] = value_type(K(k), V{});
        --key;
      }
    }
  }

  template <std::size_t M>
  friend bool operator==(const FlatMap& a, const FlatMap<K, V, M>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  template <class, class, std::size_t>
  friend class FlatMap;

  // Sorts by key, equal keys kept in their order. The positions are sorted,
  // then each entry moves once into its place (values may be large messages).
  // A few positions, the usual case, are sorted by insertion, without the
  // buffer std::stable_sort takes.
  void sort_stably() {
    SmallVector<size_type, 32> order(size());
    for (size_type i = 0; i < order.size(); ++i) order[i] = i;
    value_type* const e = entries_.data();
    const auto less = [e](size_type a, size_type b) { return key_less(e[a].first, e[b].first); };
    if (order.size() > kInsertionSortMax) {
      std::stable_sort(order.begin(), order.end(), less);
    } else {
      for (size_type i = 1; i < order.size(); ++i)
        for (size_type j = i; j > 0 && less(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    }
    // Place p takes entry order[p]: each cycle of the permutation moves its
    // entries one step, through one temporary.
    for (size_type p = 0; p < order.size(); ++p) {
      if (order[p] == p) continue;
      value_type held = std::move(e[p]);
      size_type q = p;
      while (order[q] != p) {
        const size_type from = order[q];
        e[q] = std::move(e[from]);
        order[q] = q;
        q = from;
      }
      e[q] = std::move(held);
      order[q] = q;
    }
  }
  static constexpr size_type kInsertionSortMax = 16;

  template <class Key, class... Args>
  iterator emplace_at(const_iterator pos, Key&& key, Args&&... args) {
    return entries_.emplace(pos, std::piecewise_construct, std::forward_as_tuple(K(std::forward<Key>(key))),
                            std::forward_as_tuple(std::forward<Args>(args)...));
  }

  SmallVector<value_type, N> entries_;
};

}  // namespace qel
