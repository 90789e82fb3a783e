// Protocol Buffers wire primitives: the decoding cursor with its error value,
// varints and keys, skipping of unknown fields under a nesting budget, and the
// exact-size output cursor the encoders write into.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/arena.hpp"

namespace qel::messages {

enum class WireType : uint8_t {
  Varint = 0,
  SixtyFourBit = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  ThirtyTwoBit = 5,
};

std::string_view wire_type_name(WireType wt);

// One step of the error path: the message whose known field the failure came out of.
struct PathEntry {
  std::string_view message;
  std::string_view field;
  friend bool operator==(const PathEntry&, const PathEntry&) = default;
};

// A decoding failure: what went wrong and where, innermost message first.
struct DecodeError {
  std::string description;
  std::vector<PathEntry> path;

  // "description (Msg.field, Outer.field, ...)"; the path part is left out when empty.
  std::string to_string() const;
};

// Nothing on success, or the decoding error. The first error wins; each
// enclosing message adds its pair on the way out. The status is a plain
// pointer so that it comes back in a register on the hot path: a failed status
// must be handed on or given to a DecodeResult, which owns and frees it.
class [[nodiscard]] DecodeStatus {
 public:
  constexpr DecodeStatus() = default;
  static DecodeStatus fail(std::string description);

  bool ok() const { return err_ == nullptr; }
  DecodeStatus& add_path(std::string_view message, std::string_view field) {
    err_->path.push_back({message, field});
    return *this;
  }
  DecodeError* release() { return std::exchange(err_, nullptr); }

 private:
  DecodeError* err_ = nullptr;
};

// The outcome of decoding a whole request: owns the error, if any.
class [[nodiscard]] DecodeResult {
 public:
  explicit DecodeResult(DecodeStatus s) : err_(s.release()) {}

  bool ok() const { return err_ == nullptr; }
  const DecodeError& error() const { return *err_; }
  DecodeError take_error() && { return std::move(*err_); }

 private:
  std::unique_ptr<DecodeError> err_;
};

#define QEL_DECODE_TRY(expr)                  \
  do {                                        \
    ::qel::messages::DecodeStatus s_ = (expr); \
    if (!s_.ok()) return s_;                  \
  } while (0)

// Cursor over the request bytes. Every read is bounded by `end`, the end of the
// whole input; the end of an enclosing message is checked by its caller.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  Arena* arena = nullptr;  // where boxed values go; the heap without one

  size_t remaining() const { return static_cast<size_t>(end - p); }
};

// The readers below take the common case inline: a varint of up to eight
// bytes, a key or length prefix of one or two. Everything else (longer
// values, the very end of the input, every failure) goes to the out-of-line
// `_slow` reader, which is the full rule.
DecodeStatus read_varint_slow(Reader& r, uint64_t& out);

// Reads the eight bytes at `p` as one little-endian word.
inline uint64_t load_le64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// With eight bytes at hand, a varint of up to eight bytes is read from one
// word: the first byte with its top bit clear ends it, and the 7-bit groups
// below it are packed together pairwise, then by fours, then by eights.
[[gnu::always_inline]] inline DecodeStatus read_varint(Reader& r, uint64_t& out) {
  const uint8_t* p = r.p;
  if (r.remaining() >= 8) [[likely]] {
    uint64_t w = load_le64(p);
    if ((w & 0x80) == 0) {
      out = w & 0x7F;
      r.p = p + 1;
      return {};
    }
    const uint64_t stops = ~w & 0x8080808080808080ull;
    if (stops != 0) {
      w &= (stops ^ (stops - 1)) & 0x7F7F7F7F7F7F7F7Full;
      w = (w & 0x007F007F007F007Full) | ((w & 0x7F007F007F007F00ull) >> 1);
      w = (w & 0x00003FFF00003FFFull) | ((w & 0x3FFF00003FFF0000ull) >> 2);
      w = (w & 0x000000000FFFFFFFull) | ((w & 0x0FFFFFFF00000000ull) >> 4);
      out = w;
      r.p = p + (std::countr_zero(stops) >> 3) + 1;
      return {};
    }
  } else if (p != r.end && p[0] < 0x80) {
    out = p[0];
    r.p = p + 1;
    return {};
  }
  return read_varint_slow(r, out);
}

// Reads a key: fails on a value above 2^32 - 1, then on wire type 6 or 7, then on field number 0.
DecodeStatus read_key_slow(Reader& r, uint32_t& number, WireType& wt);

// Keys of fields 1 to 2047 take one or two bytes: those are read inline.
[[gnu::always_inline]] inline DecodeStatus read_key(Reader& r, uint32_t& number, WireType& wt) {
  const uint8_t* p = r.p;
  if (r.remaining() >= 2) [[likely]] {
    uint32_t k = p[0];
    size_t n = 1;
    if (k >= 0x80) {
      if (p[1] >= 0x80) return read_key_slow(r, number, wt);
      k += (uint32_t{p[1]} << 7) - 0x80;
      n = 2;
    }
    if ((k & 7) <= 5 && k >= 8) {
      number = k >> 3;
      wt = static_cast<WireType>(k & 7);
      r.p = p + n;
      return {};
    }
  }
  return read_key_slow(r, number, wt);
}

// Reads a length prefix that must fit in the bytes left.
DecodeStatus read_length_slow(Reader& r, size_t& len);

[[gnu::always_inline]] inline DecodeStatus read_length(Reader& r, size_t& len) {
  const uint8_t* p = r.p;
  const size_t left = r.remaining();
  if (left >= 2) [[likely]] {
    size_t v = p[0];
    size_t n = 1;
    if (v >= 0x80) {
      if (p[1] >= 0x80) return read_length_slow(r, len);
      v += (size_t{p[1]} << 7) - 0x80;
      n = 2;
    }
    if (v <= left - n) {
      len = v;
      r.p = p + n;
      return {};
    }
  }
  return read_length_slow(r, len);
}

// Skips one unknown field. `budget` is the nesting budget of the fields of the
// message that holds it; a budget of 0 fails.
DecodeStatus skip_field(Reader& r, WireType wt, uint32_t number, int budget);

DecodeStatus wrong_wire_type(WireType got, WireType expected);

// The full UTF-8 check of a text of any length.
bool is_valid_utf8_full(const uint8_t* s, size_t n);

// Whether the `n` bytes at `s` are well-formed UTF-8. Texts of up to sixteen
// bytes that are all ASCII are settled inline by two overlapping loads that
// cover the text and nothing past it; any other text takes the full check.
[[gnu::always_inline]] inline bool is_valid_utf8(const uint8_t* s, size_t n) {
  if (n <= 16) {
    uint64_t bits;
    if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      bits = a | b;
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, s, 4);
      std::memcpy(&b, s + n - 4, 4);
      bits = a | b;
    } else if (n != 0) {
      bits = s[0] | s[n / 2] | s[n - 1];
    } else {
      return true;
    }
    if ((bits & 0x8080808080808080ull) == 0) return true;
  }
  return is_valid_utf8_full(s, n);
}

// How many times `key` occurs from `p` to `end`, counting the occurrence whose
// value starts at `p` (a length-delimited one) as the first. Only a hint for
// sizing a repeated field once: it reads nothing past `end`, allocates
// nothing, and stops counting at anything it cannot step over.
size_t count_occurrences(const uint8_t* p, const uint8_t* end, uint32_t key);

constexpr size_t varint_len(uint64_t v) {
  // Seven bits a byte: the bit width rounded up to sevens, without a division.
  return (static_cast<size_t>(std::bit_width(v | 1)) * 9 + 64) / 64;
}

// The body lengths of the nested messages of one message being encoded, each
// measured once. The length pass records them in the order the write pass
// writes their prefixes: a message's own length before the lengths of the
// messages inside it. The usual response fits in the inline slots; a big one
// moves to the heap.
class LengthTape {
 public:
  LengthTape() = default;
  LengthTape(const LengthTape&) = delete;
  LengthTape& operator=(const LengthTape&) = delete;

  // The slot of the next message; its length is set once it is measured.
  size_t reserve() {
    if (size_ == cap_) [[unlikely]] grow();
    return size_++;
  }
  void set(size_t slot, size_t len) { data_[slot] = len; }
  // The lengths recorded, for the write pass to read in order.
  const size_t* begin() const { return data_; }
  const size_t* end() const { return data_ + size_; }

 private:
  static constexpr size_t kInline = 512;  // 4 KiB: a receipt of about a hundred lines
  void grow();

  size_t* data_ = inline_;
  size_t size_ = 0;
  size_t cap_ = kInline;
  std::unique_ptr<size_t[]> heap_;
  size_t inline_[kInline];
};

// Output cursor into a buffer already sized by the length functions; the
// lengths of nested messages come from the tape of that same length pass.
class Writer {
 public:
  Writer(uint8_t* begin, size_t size, const LengthTape& tape)
      : p_(begin), end_(begin + size), length_(tape.begin()), lengths_end_(tape.end()) {}

  void put_byte(uint8_t b) {
    assert(p_ < end_);
    *p_++ = b;
  }
  // The cursor is copied to a local for each write: a byte stored through it
  // could otherwise be taken for a change of the cursor itself.
  void put_varint(uint64_t v) {
    assert(left() >= varint_len(v));
    uint8_t* p = p_;
    while (v >= 0x80) {
      *p++ = static_cast<uint8_t>(v | 0x80);
      v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    p_ = p;
  }
  // Short texts are copied inline with two overlapping moves.
  void put_bytes(const void* data, size_t n) {
    assert(left() >= n);
    uint8_t* p = p_;
    const auto* s = static_cast<const uint8_t*>(data);
    if (n <= 16) {
      if (n >= 8) {
        copy_pair<uint64_t>(p, s, n);
      } else if (n >= 4) {
        copy_pair<uint32_t>(p, s, n);
      } else if (n != 0) {
        p[0] = s[0];
        p[n / 2] = s[n / 2];
        p[n - 1] = s[n - 1];
      }
    } else {
      std::memcpy(p, s, n);
    }
    p_ = p + n;
  }
  // The body length of the nested message written next.
  size_t next_length() {
    assert(length_ < lengths_end_);
    return *length_++;
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  bool all_lengths_read() const { return length_ == lengths_end_; }

 private:
  // Copies the `n` bytes, at least sizeof(W) and at most twice that, as the
  // first and the last W of them.
  template <class W>
  static void copy_pair(uint8_t* p, const uint8_t* s, size_t n) {
    W a, b;
    std::memcpy(&a, s, sizeof(W));
    std::memcpy(&b, s + n - sizeof(W), sizeof(W));
    std::memcpy(p, &a, sizeof(W));
    std::memcpy(p + n - sizeof(W), &b, sizeof(W));
  }

  uint8_t* p_;
  uint8_t* end_;
  const size_t* length_;
  const size_t* lengths_end_;
};

}  // namespace qel::messages
