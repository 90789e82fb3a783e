// Protocol Buffers wire primitives: the decoding cursor with its error value,
// varints and keys, skipping of unknown fields under a nesting budget, and the
// exact-size output cursor the encoders write into.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

  size_t remaining() const { return static_cast<size_t>(end - p); }
};

DecodeStatus read_varint_slow(Reader& r, uint64_t& out);

// With ten bytes at hand no step needs a bounds check: varints of up to five
// bytes are read inline, longer ones and those near the end out of line.
inline DecodeStatus read_varint(Reader& r, uint64_t& out) {
  if (r.remaining() >= 10) {
    const uint8_t* p = r.p;
    uint64_t v = p[0];
    if (v < 0x80) {
      r.p = p + 1;
      out = v;
      return {};
    }
    v -= 0x80;
    for (int i = 1; i < 5; ++i) {
      const uint64_t b = p[i];
      v += b << (7 * i);
      if (b < 0x80) {
        r.p = p + i + 1;
        out = v;
        return {};
      }
      v -= uint64_t{0x80} << (7 * i);
    }
    return read_varint_slow(r, out);
  }
  if (r.p < r.end && *r.p < 0x80) {
    out = *r.p++;
    return {};
  }
  return read_varint_slow(r, out);
}

// Reads a key: fails on a value above 2^32 - 1, then on wire type 6 or 7, then on field number 0.
DecodeStatus read_key_slow(Reader& r, uint32_t& number, WireType& wt);

// Keys of fields 1 to 15 take one byte; they are read inline.
inline DecodeStatus read_key(Reader& r, uint32_t& number, WireType& wt) {
  if (r.p < r.end) {
    const uint8_t b = *r.p;
    if (b < 0x80 && (b & 7) <= 5 && (b >> 3) != 0) {
      ++r.p;
      number = b >> 3;
      wt = static_cast<WireType>(b & 7);
      return {};
    }
  }
  return read_key_slow(r, number, wt);
}

// Reads a length prefix that must fit in the bytes left.
DecodeStatus read_length_slow(Reader& r, size_t& len);

inline DecodeStatus read_length(Reader& r, size_t& len) {
  if (r.p < r.end && *r.p < 0x80 && *r.p < r.remaining()) {
    len = *r.p++;
    return {};
  }
  return read_length_slow(r, len);
}

// Skips one unknown field. `budget` is the nesting budget of the fields of the
// message that holds it; a budget of 0 fails.
DecodeStatus skip_field(Reader& r, WireType wt, uint32_t number, int budget);

DecodeStatus wrong_wire_type(WireType got, WireType expected);

bool is_valid_utf8(const uint8_t* s, size_t n);

// How many times `key` occurs from `p` to `end`, counting the occurrence whose
// value starts at `p` (a length-delimited one) as the first. Only a hint for
// sizing a repeated field once: it reads nothing past `end`, allocates
// nothing, and stops counting at anything it cannot step over.
size_t count_occurrences(const uint8_t* p, const uint8_t* end, uint32_t key);

constexpr size_t varint_len(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Output cursor into a buffer already sized by the length functions.
class Writer {
 public:
  Writer(uint8_t* begin, size_t size) : p_(begin), end_(begin + size) {}

  void put_byte(uint8_t b) {
    assert(p_ < end_);
    *p_++ = b;
  }
  void put_varint(uint64_t v) {
    while (v >= 0x80) {
      put_byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    put_byte(static_cast<uint8_t>(v));
  }
  void put_bytes(const void* data, size_t n) {
    assert(static_cast<size_t>(end_ - p_) >= n);
    if (n != 0) std::memcpy(p_, data, n);
    p_ += n;
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }

 private:
  uint8_t* p_;
  uint8_t* end_;
};

}  // namespace qel::messages
