// Document records declared once and walked in both directions. A record is
// a plain struct; its `Layout` specialisation lists its fields in wire order,
// each a member paired with the codec of its wire form:
//
//   template <> struct Layout<FourAmounts> {
//     static constexpr auto fields = std::make_tuple(
//         field<Amount<0>>(&FourAmounts::amount1), ...);
//   };
//
// record_write and record_read walk that list, so what is written and what is
// read cannot drift apart. A codec is a type with
//   static Status<CodecError> write(BitWriter&, const V&);
//   static Status<CodecError> read(BitReader&, V&);
// where a write that cannot fail returns void instead: the walk then has no
// status to build and test for that field.
// Wire parts that hold no member of their own (zero fills, presence bytes)
// stand in the same list as entries with a record-level write and read.
// Writing stops at the first failing field; so does reading.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "converter/amount.hpp"
#include "converter/bits.hpp"
#include "converter/currency.hpp"
#include "converter/processors/date_time.hpp"
#include "converter/processors/item_code.hpp"
#include "converter/texts.hpp"

namespace qel::converter {

template <class R>
struct Layout {};  // specialised once per record

template <class R>
concept Record = requires { Layout<R>::fields; };

// Runs `step` on each field in order until one fails; that failure's error.
template <Record R, class Step>
Status<CodecError> for_each_field(Step step) {
  std::optional<CodecError> error;
  std::apply(
      [&](const auto&... f) {
        (void)([&](const auto& one) {
          if constexpr (std::is_void_v<decltype(step(one))>) {
            step(one);
            return true;
          } else {
            auto st = step(one);
            if (st.ok()) return true;
            error = std::move(st).error();
            return false;
          }
        }(f) && ...);
      },
      Layout<R>::fields);
  if (error) return Err{std::move(*error)};
  return ok_unit;
}

template <Record R>
[[nodiscard]] Status<CodecError> record_write(BitWriter& w, const R& rec) {
  return for_each_field<R>([&](const auto& f) { return f.write(w, rec); });
}

template <Record R>
[[nodiscard]] Status<CodecError> record_read(BitReader& r, R& rec) {
  return for_each_field<R>([&](const auto& f) { return f.read(r, rec); });
}

// A new record read from the front of the input.
template <Record R>
[[nodiscard]] Result<R, CodecError> record_read(BitReader& r) {
  R rec;
  QEL_TRY(record_read(r, rec));
  return rec;
}

template <class Codec, class R, class V>
struct MemberField {
  V R::*member;
  [[gnu::always_inline]] auto write(BitWriter& w, const R& rec) const {
    return Codec::write(w, rec.*member);
  }
  Status<CodecError> read(BitReader& r, R& rec) const { return Codec::read(r, rec.*member); }
};

template <class Codec, class R, class V>
constexpr MemberField<Codec, R, V> field(V R::*member) {
  return {member};
}

// ---- codecs of single values ---------------------------------------------

// The errors of a value too wide for its field and of a list longer than its
// count can say, built out of the way of the writing.
[[gnu::cold]] CodecError field_width_error(uint64_t value, unsigned width);
[[gnu::cold]] CodecError list_count_error(size_t entries, unsigned count_width);

// An unsigned integer of `Width` bits. A value the field cannot hold is
// refused with InvalidParam and nothing is written; a type no wider than the
// field cannot fail.
template <unsigned Width>
struct Uint {
  template <class V>
  [[gnu::always_inline]] static auto write(BitWriter& w, V v) {
    if constexpr (sizeof(V) * 8 > Width) {
      if (static_cast<uint64_t>(v) >> Width)
        return Status<CodecError>(Err{field_width_error(v, Width)});
      w.write_bits(static_cast<uint64_t>(v), Width);
      return Status<CodecError>(ok_unit);
    } else {
      w.write_bits(static_cast<uint64_t>(v), Width);
    }
  }
  template <class V>
  static Status<CodecError> read(BitReader& r, V& v) {
    QEL_TRY_ASSIGN(const uint64_t x, r.read_bits(Width));
    v = static_cast<V>(x);
    return ok_unit;
  }
};

// An unsigned integer of which the field keeps the low `Width` bits: a count
// that by the format's definition wraps at its width.
template <unsigned Width>
struct WrappingUint : Uint<Width> {
  template <class V>
  static void write(BitWriter& w, V v) {
    w.write_bits(static_cast<uint64_t>(v), Width);
  }
};

// A field type that has its own writer and reader functions.
template <auto Write, auto Read>
struct FieldFunctions {
  template <class V>
  static Status<CodecError> write(BitWriter& w, const V& v) {
    return Write(w, v);
  }
  template <class V>
  static Status<CodecError> read(BitReader& r, V& v) {
    QEL_TRY_ASSIGN(v, Read(r));
    return ok_unit;
  }
};

using DateTimeField = FieldFunctions<date_time_write, date_time_read>;
using CurrencyField = FieldFunctions<currency_write, currency_read>;
using ItemCodeField = FieldFunctions<item_code_write, item_code_read>;

// A DocAmount with the sign constant of its field.
template <bool Sign>
struct Amount {
  [[gnu::always_inline]] static Status<CodecError> write(BitWriter& w, DocAmount v) {
    return amount_write(w, v, Sign);
  }
  static Status<CodecError> read(BitReader& r, DocAmount& v) {
    QEL_TRY_ASSIGN(v, amount_read(r));
    return ok_unit;
  }
};

// A fixed-width text with its encoding's writer and reader (texts.hpp).
template <auto Write, auto Read, size_t Width>
struct FixedWidthText {
  static void write(BitWriter& w, std::string_view v) { Write(w, v, Width); }
  template <class V>  // std::string or Text
  static Status<CodecError> read(BitReader& r, V& v) {
    QEL_TRY_ASSIGN(v, Read(r, Width));
    return ok_unit;
  }
};

// The cashier and the item name.
template <size_t Width>
using Windows1251Text = FixedWidthText<windows1251_text_write, windows1251_text_read, Width>;
// The 256- and 64-byte texts.
template <size_t Width>
using Utf8Text = FixedWidthText<utf8_text_write, utf8_text_read, Width>;

// A record with its own Layout, inline.
struct Nested {
  template <Record R>
  static Status<CodecError> write(BitWriter& w, const R& v) {
    return record_write(w, v);
  }
  template <Record R>
  static Status<CodecError> read(BitReader& r, R& v) {
    return record_read(r, v);
  }
};

// An optional value whose absence is written as 0; 0 reads back as absent.
template <class Codec>
struct ZeroWhenAbsent {
  template <class V>
  static auto write(BitWriter& w, const std::optional<V>& v) {
    return Codec::write(w, v.value_or(V{}));
  }
  template <class V>
  static Status<CodecError> read(BitReader& r, std::optional<V>& v) {
    V x{};
    QEL_TRY(Codec::read(r, x));
    v = x == V{} ? std::nullopt : std::optional<V>(x);
    return ok_unit;
  }
};

// An optional value that a presence byte before it announces (PresenceByte
// below): written when present, read when the presence byte engaged it.
template <class Codec>
struct IfPresent {
  template <class V>
  static auto write(BitWriter& w, const std::optional<V>& v) {
    if constexpr (std::is_void_v<decltype(Codec::write(w, *v))>) {
      if (v) Codec::write(w, *v);
    } else {
      return v ? Codec::write(w, *v) : Status<CodecError>(ok_unit);
    }
  }
  template <class V>
  static Status<CodecError> read(BitReader& r, std::optional<V>& v) {
    return v ? Codec::read(r, *v) : Status<CodecError>(ok_unit);
  }
};

// ---- lists -----------------------------------------------------------------

// No list entry of any document is shorter than this: it bounds what a count
// read from the input may reserve.
inline constexpr size_t kMinListEntryBytes = 8;

// A list preceded by its count in `CountWidth` bits. A list longer than the
// count can say is refused with InvalidParam and nothing is written.
template <unsigned CountWidth, class Codec = Nested>
struct CountedList {
  template <class T>
  static Status<CodecError> write(BitWriter& w, const std::vector<T>& v) {
    if (v.size() >> CountWidth) return Err{list_count_error(v.size(), CountWidth)};
    w.write_bits(v.size(), CountWidth);
    for (const T& e : v) QEL_TRY(Codec::write(w, e));
    return ok_unit;
  }
  template <class T>
  static Status<CodecError> read(BitReader& r, std::vector<T>& v) {
    QEL_TRY_ASSIGN(const uint64_t n, r.read_bits(CountWidth));
    v.clear();
    v.reserve(std::min<uint64_t>(n, r.remaining_bytes() / kMinListEntryBytes));
    for (uint64_t i = 0; i < n; ++i) QEL_TRY(Codec::read(r, v.emplace_back()));
    return ok_unit;
  }
};

// A list without a count that ends where the fixed-size trailer of
// `TrailerBytes` after it begins: entries are read while more than that many
// bytes remain. Every entry takes at least one byte, so the reading ends.
template <size_t TrailerBytes, class Codec = Nested>
struct ListBeforeTrailer {
  template <class T>
  static Status<CodecError> write(BitWriter& w, const std::vector<T>& v) {
    for (const T& e : v) QEL_TRY(Codec::write(w, e));
    return ok_unit;
  }
  template <class T>
  static Status<CodecError> read(BitReader& r, std::vector<T>& v) {
    v.clear();
    while (r.remaining_bytes() > TrailerBytes) QEL_TRY(Codec::read(r, v.emplace_back()));
    return ok_unit;
  }
};

// ---- wire parts without a member ------------------------------------------

// `Bytes` zero bytes; the reader requires them (Incomplete with their whole
// width) and skips them unread.
template <size_t Bytes>
struct ZeroFill {
  template <class R>
  void write(BitWriter& w, const R&) const {
    w.write_zero_bytes(Bytes);
  }
  template <class R>
  Status<CodecError> read(BitReader& r, R&) const {
    return r.skip_bytes(Bytes, Bytes * 8);
  }
};

// What a presence byte does with bits that announce nothing.
enum class UnknownPresence {
  SelectsNothing,  // a byte above 3 announces no field at all
  Ignored,         // bits 2-7 are ignored, bits 0 and 1 count
};

// A byte announcing two optional members: bit 0 for `First`, bit 1 for
// `Second`. The writer derives it from the members; the reader engages the
// announced members (empty), for their IfPresent fields to fill.
template <auto First, auto Second, UnknownPresence Unknown>
struct PresenceByte {
  template <class R>
  void write(BitWriter& w, const R& rec) const {
    w.write_u8(static_cast<uint8_t>(((rec.*First).has_value() ? 1 : 0) |
                                    ((rec.*Second).has_value() ? 2 : 0)));
  }
  template <class R>
  Status<CodecError> read(BitReader& r, R& rec) const {
    QEL_TRY_ASSIGN(uint8_t p, r.read_u8());
    if (Unknown == UnknownPresence::SelectsNothing && p > 3) p = 0;
    (rec.*First).reset();
    (rec.*Second).reset();
    if (p & 1) (rec.*First).emplace();
    if (p & 2) (rec.*Second).emplace();
    return ok_unit;
  }
};

}  // namespace qel::converter
