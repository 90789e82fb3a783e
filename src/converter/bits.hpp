// Bit-level writer and reader of the binary document: fields of 1 to 64 bits,
// most significant bit first, integers big-endian. A field that starts inside
// a byte continues with that byte's next less significant bit.
//
// The writer appends to a preallocated byte buffer and never fails. The
// reader checks before every field that enough bits remain and otherwise
// fails with Incomplete carrying the width the caller names; it never reads
// past its input (asserted in debug builds).
#pragma once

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
  explicit BitWriter(size_t reserve_bytes = 64) { buf_.reserve(reserve_bytes); }

  // Appends the low `width` bits of `value` (1 <= width <= 64).
  void write_bits(uint64_t value, unsigned width) {
    assert(width >= 1 && width <= 64);
    if (width < 64) value &= (uint64_t{1} << width) - 1;
    if (used_ == 0 && width % 8 == 0) {
      for (unsigned shift = width; shift > 0; shift -= 8)
        buf_.push_back(static_cast<uint8_t>(value >> (shift - 8)));
      return;
    }
    while (width > 0) {
      if (used_ == 0) buf_.push_back(0);
      const unsigned room = 8 - used_;
      const unsigned take = width < room ? width : room;
      const auto chunk = static_cast<uint8_t>((value >> (width - take)) & ((1u << take) - 1));
      buf_.back() = static_cast<uint8_t>(buf_.back() | (chunk << (room - take)));
      used_ = (used_ + take) & 7;
      width -= take;
    }
  }

  void write_u8(uint8_t v) { write_bits(v, 8); }
  void write_u16(uint16_t v) { write_bits(v, 16); }
  void write_u24(uint32_t v) { write_bits(v, 24); }
  void write_u32(uint32_t v) { write_bits(v, 32); }

  void write_bytes(std::span<const uint8_t> bytes) {
    if (used_ == 0) {
      buf_.insert(buf_.end(), bytes.begin(), bytes.end());
      return;
    }
    for (uint8_t b : bytes) write_bits(b, 8);
  }
  void write_bytes(std::string_view bytes) {
    write_bytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }

  void write_zero_bytes(size_t count) {
    if (used_ == 0) {
      buf_.resize(buf_.size() + count, 0);
      return;
    }
    for (size_t i = 0; i < count; ++i) write_bits(0, 8);
  }

  size_t bit_size() const { return buf_.size() * 8 - (used_ == 0 ? 0 : 8 - used_); }
  bool aligned() const { return used_ == 0; }

  // The written bits as bytes; every document ends on a byte boundary.
  std::vector<uint8_t> take_bytes() && {
    assert(aligned());
    return std::move(buf_);
  }

 private:
  std::vector<uint8_t> buf_;
  unsigned used_ = 0;  // bits used in the last byte, 0 when it is full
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
    uint64_t value = 0;
    while (width > 0) {
      const unsigned offset = pos_ % 8;
      const unsigned room = 8 - offset;
      const unsigned take = width < room ? width : room;
      const unsigned byte = data_[pos_ / 8];
      const unsigned chunk = (byte >> (room - take)) & ((1u << take) - 1);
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
