// Bit-level writer and reader of the binary document: fields of 1 to 64 bits,
// most significant bit first, integers big-endian. A field that starts inside
// a byte continues with that byte's next less significant bit.
//
// The writer appends to a zeroed byte buffer made ready in advance and never
// fails; a field goes in as one 64-bit word, whatever its bit offset. The
// reader checks before every field that enough bits remain and otherwise
// fails with Incomplete carrying the width the caller names; it never reads
// past its input (asserted in debug builds).
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "converter/codec_error.hpp"

namespace qel::converter {

class BitWriter {
 public:
  // Room for `reserve_bytes` is made at once; the writer grows past it when
  // it must.
  explicit BitWriter(size_t reserve_bytes = 64) : buf_(reserve_bytes + kSlack) {}

  // Appends the low `width` bits of `value` (1 <= width <= 64). Inlined
  // always: every field's width is a constant where it is written.
  [[gnu::always_inline]] void write_bits(uint64_t value, unsigned width) {
    assert(width >= 1 && width <= 64);
    if (width < 64) value &= (uint64_t{1} << width) - 1;
    if (used_ + width > 64) {
      put(value >> 32, width - 32);
      value &= 0xFFFF'FFFF;
      width = 32;
    }
    put(value, width);
  }

  void write_u8(uint8_t v) { write_bits(v, 8); }
  void write_u16(uint16_t v) { write_bits(v, 16); }
  void write_u24(uint32_t v) { write_bits(v, 24); }
  void write_u32(uint32_t v) { write_bits(v, 32); }

  void write_bytes(std::span<const uint8_t> bytes) {
    if (used_ == 0) {
      if (!bytes.empty()) std::memcpy(zeroed_bytes(bytes.size()), bytes.data(), bytes.size());
      return;
    }
    for (uint8_t b : bytes) put(b, 8);
  }
  void write_bytes(std::string_view bytes) {
    write_bytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }

  // Zero bytes are what the buffer holds past the written bits, so only the
  // position moves, at any bit offset.
  void write_zero_bytes(size_t count) {
    reserve(count);
    size_ += count;
  }

  // The next `count` bytes, all zero, for the caller to fill in place; only
  // at a byte boundary.
  uint8_t* zeroed_bytes(size_t count) {
    assert(aligned());
    reserve(count);
    uint8_t* p = buf_.data() + size_;
    size_ += count;
    return p;
  }

  size_t bit_size() const { return size_ * 8 + used_; }
  bool aligned() const { return used_ == 0; }

  // The written bits as bytes; every document ends on a byte boundary.
  std::vector<uint8_t> take_bytes() && {
    assert(aligned());
    buf_.resize(size_);
    return std::move(buf_);
  }

 private:
  // Every field is stored as one 8-byte big-endian word, so the buffer keeps
  // this many bytes past the room it promises.
  static constexpr size_t kSlack = 8;

  // Makes room for `count` more bytes after the partial byte.
  [[gnu::always_inline]] void reserve(size_t count) {
    if (buf_.size() - size_ < count + kSlack) grow(count);
  }
  [[gnu::noinline]] void grow(size_t count) { buf_.resize(std::max(buf_.size() * 2, size_ + count + kSlack)); }

  // Appends `width` bits (the value holds no others) when they fit with the
  // partial byte into one 64-bit word. The bytes past the written bits are
  // zero, and stay zero.
  [[gnu::always_inline]] void put(uint64_t value, unsigned width) {
    assert(used_ + width <= 64);
    reserve(0);
    uint8_t* p = buf_.data() + size_;
    const uint64_t word = uint64_t{p[0]} << 56 | value << (64 - used_ - width);
    store_big_endian(p, word);
    const unsigned bits = used_ + width;
    size_ += bits / 8;
    used_ = bits % 8;
  }

  static void store_big_endian(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
  }

  std::vector<uint8_t> buf_;  // zero past the written bits
  size_t size_ = 0;           // whole bytes written
  unsigned used_ = 0;         // bits written into buf_[size_], 0 to 7
};

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  size_t remaining_bits() const { return data_.size() * 8 - pos_; }
  size_t remaining_bytes() const { return remaining_bits() / 8; }

  // Reads `width` bits (1 <= width <= 64) as an unsigned big-endian value.
  [[nodiscard]] Result<uint64_t, CodecError> read_bits(unsigned width) {
    if (remaining_bits() < width) return Err{CodecError::incomplete(width)};
    return take_bits(width);
  }
  [[nodiscard]] Result<uint8_t, CodecError> read_u8() { return narrow<uint8_t>(8); }
  [[nodiscard]] Result<uint16_t, CodecError> read_u16() { return narrow<uint16_t>(16); }
  [[nodiscard]] Result<uint32_t, CodecError> read_u24() { return narrow<uint32_t>(24); }
  [[nodiscard]] Result<uint32_t, CodecError> read_u32() { return narrow<uint32_t>(32); }

  // Fills `out` with the next bytes; fails with Incomplete(fail_bits) and
  // consumes nothing when fewer remain.
  [[nodiscard]] Status<CodecError> read_bytes(std::span<uint8_t> out, uint32_t fail_bits) {
    if (remaining_bits() < out.size() * 8) return Err{CodecError::incomplete(fail_bits)};
    if (pos_ % 8 == 0) {
      if (!out.empty()) std::memcpy(out.data(), data_.data() + pos_ / 8, out.size());
      pos_ += out.size() * 8;
    } else {
      for (uint8_t& b : out) b = static_cast<uint8_t>(take_bits(8));
    }
    return ok_unit;
  }

  // Skips `count` bytes without looking at them; fails like read_bytes.
  [[nodiscard]] Status<CodecError> skip_bytes(size_t count, uint32_t fail_bits) {
    if (remaining_bits() < count * 8) return Err{CodecError::incomplete(fail_bits)};
    pos_ += count * 8;
    return ok_unit;
  }

 private:
  uint64_t take_bits(unsigned width) {
    assert(width >= 1 && width <= 64 && width <= remaining_bits());
    const size_t byte = pos_ / 8;
    const unsigned offset = pos_ % 8;
    // A field inside the next eight bytes is one load, when eight remain.
    if (offset + width <= 64 && data_.size() - byte >= 8) {
      uint64_t word;
      std::memcpy(&word, data_.data() + byte, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      pos_ += width;
      return word << offset >> (64 - width);
    }
    uint64_t value = 0;
    while (width > 0) {
      const unsigned off = pos_ % 8;
      const unsigned room = 8 - off;
      const unsigned take = width < room ? width : room;
      const unsigned b = data_[pos_ / 8];
      const unsigned chunk = (b >> (room - take)) & ((1u << take) - 1);
      value = (value << take) | chunk;
      pos_ += take;
      width -= take;
    }
    return value;
  }

  template <class T>
  Result<T, CodecError> narrow(unsigned width) {
    if (remaining_bits() < width) return Err{CodecError::incomplete(width)};
    return static_cast<T>(take_bits(width));
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;  // bits consumed
};

}  // namespace qel::converter
