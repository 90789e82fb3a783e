#include "converter/processors/item_code.hpp"

#include <bit>
#include <cstring>

#include "converter/encoding.hpp"
#include "converter/texts.hpp"

namespace qel::converter {

namespace {

constexpr uint8_t kLongForm = 0x1;  // E bit 0
constexpr uint8_t kScanned256 = 0x1;
constexpr uint8_t kScanned64 = 0x2;
constexpr uint8_t kMarked256 = 0x4;
constexpr uint8_t kMarked64 = 0x8;

// The whole character starting at `pos`, for the error text.
std::string character_at(std::string_view text, size_t pos) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()) + pos,
                                       text.size() - pos);
  const Utf8Step step = utf8_step(bytes);
  if (step.status != Utf8Step::Ok) return "\uFFFD";
  return std::string(text.substr(pos, step.length));
}

void write_flags(BitWriter& w, uint8_t e, uint8_t g) { w.write_u8(static_cast<uint8_t>(e << 4 | g)); }

// The error of code_write for digits that pack_digits refused: too many
// characters, or the first that is not a digit.
[[gnu::cold, gnu::noinline]] CodecError code_error(std::string_view digits, unsigned count) {
  if (digits.size() > count)
    return CodecError::invalid_param("code_write: code has " + std::to_string(digits.size()) +
                                     " characters, more than " + std::to_string(count) +
                                     " digits");
  size_t i = 0;
  while (static_cast<unsigned char>(digits[i]) - unsigned{'0'} <= 9) ++i;
  return CodecError::unexpected("code_write: code contains non-digit character: " +
                                character_at(digits, i));
}

// Eight characters at `p` as eight nibbles, the first the most significant;
// `bad` gets bits set when one of them is not a digit. A byte is a digit when
// it and it plus 6 both have the high nibble 3; a carry out of a byte comes
// only from a byte that fails by itself.
[[gnu::always_inline]] inline uint64_t pack_eight_digits(const char* p, uint64_t& bad) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  constexpr uint64_t kHigh = 0xF0F0'F0F0'F0F0'F0F0ull, kThrees = 0x3030'3030'3030'3030ull;
  bad |= ((x & kHigh) ^ kThrees) | (((x + 0x0606'0606'0606'0606ull) & kHigh) ^ kThrees);
  x &= 0x0F0F'0F0F'0F0F'0F0Full;  // byte i holds digit i
  x = (x << 4 | x >> 8) & 0x00FF'00FF'00FF'00FFull;    // digits 2i, 2i+1 in byte 2i
  x = (x << 8 | x >> 16) & 0x0000'FFFF'0000'FFFFull;   // four digits per 32 bits
  return (x << 16 | x >> 32) & 0xFFFF'FFFFull;
}

// `digits` as `count` digit nibbles, zero nibbles first, in the low bits of
// `packed`; false when code_error has an error for them. Every character is
// looked at before the one test, so the loop has no branch of its own.
[[gnu::always_inline]] inline bool pack_digits(std::string_view digits, unsigned count,
                                               uint64_t& packed) {
  if (digits.size() > count) return false;
  uint64_t value = 0;
  uint64_t bad = 0;
  size_t i = 0;
  for (; digits.size() - i >= 8; i += 8)
    value = value << 32 | pack_eight_digits(digits.data() + i, bad);
  for (; i < digits.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(digits[i]) - unsigned{'0'};
    bad |= d > 9;
    value = value << 4 | (d & 0xF);
  }
  packed = value;
  return bad == 0;
}

// The short form: the nibble N0, then 13 digits, 7 bytes in one field after
// `zero_bits` zero bits (the zero flags byte of a plain code goes in the same
// field).
Status<CodecError> short_code_write(BitWriter& w, uint8_t n0, std::string_view digits,
                                    unsigned zero_bits = 0) {
  uint64_t packed;
  if (!pack_digits(digits, kShortCodeDigits, packed))
    return Err{code_error(digits, kShortCodeDigits)};
  w.write_bits(uint64_t{n0} << (4 * kShortCodeDigits) | packed,
               zero_bits + 4 * (kShortCodeDigits + 1));
  return ok_unit;
}

}  // namespace

Status<CodecError> code_write(BitWriter& w, std::string_view digits, unsigned count) {
  uint64_t packed;
  if (!pack_digits(digits, count, packed)) return Err{code_error(digits, count)};
  w.write_bits(packed, 4 * count);
  return ok_unit;
}

Status<CodecError> item_code_write(BitWriter& w, const DocItemCode& code) {
  return std::visit(
      [&w](const auto& c) -> Status<CodecError> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, DocItemCode::Plain>) {
          if (c.kind > 15)
            return Err{CodecError::invalid_param("item_code_write: kind " +
                                                 std::to_string(c.kind) + " exceeds 15")};
          return short_code_write(w, c.kind, c.code, 8);
        } else if constexpr (std::is_same_v<T, DocItemCode::Scanned>) {
          const bool long_form = c.code.size() >= kLongCodeDigits;
          const uint8_t g = static_cast<uint8_t>((c.text256 ? kScanned256 : 0) |
                                                 (c.text64 ? kScanned64 : 0));
          write_flags(w, long_form ? kLongForm : 0, g);
          if (c.text256) text256_write(w, *c.text256);
          text64_write(w, c.text64);
          if (long_form) return code_write(w, c.code, kLongCodeDigits);
          return short_code_write(w, 1, c.code);
        } else {
          write_flags(w, kLongForm, c.text64 ? kMarked256 | kMarked64 : kMarked256);
          text256_write(w, c.text256);
          text64_write(w, c.text64);
          return code_write(w, c.code, kLongCodeDigits);
        }
      },
      code.value);
}

Result<DocItemCode, CodecError> item_code_read(BitReader& r) {
  QEL_TRY_ASSIGN(const uint64_t e, r.read_bits(4));
  QEL_TRY_ASSIGN(const uint64_t g, r.read_bits(4));
  std::optional<std::string> text256;
  std::optional<std::string> text64;
  if (g & (kScanned256 | kMarked256)) {
    QEL_TRY_ASSIGN(text256, text256_read(r));
  }
  if (g & (kScanned64 | kMarked64)) {
    QEL_TRY_ASSIGN(text64, text64_read(r));
  }
  const bool long_form = (e & kLongForm) != 0;
  uint64_t n0 = 0;
  if (!long_form) {
    QEL_TRY_ASSIGN(n0, r.read_bits(4));
  }
  // Nibbles above 9 are not refused: they add their value like a digit.
  uint64_t number = 0;
  for (unsigned i = 0; i < (long_form ? kLongCodeDigits : kShortCodeDigits); ++i) {
    QEL_TRY_ASSIGN(const uint64_t nibble, r.read_bits(4));
    number = number * 10 + nibble;
  }
  std::string digits = std::to_string(number);

  if (!long_form) {
    if (g & (kScanned256 | kScanned64))
      return DocItemCode{DocItemCode::Scanned{std::move(text256), std::move(text64),
                                              std::move(digits)}};
    return DocItemCode{DocItemCode::Plain{static_cast<uint8_t>(n0), std::move(digits)}};
  }
  if (!(g & (kMarked256 | kMarked64)))
    return DocItemCode{
        DocItemCode::Scanned{std::move(text256), std::move(text64), std::move(digits)}};
  if (!text256)
    return Err{CodecError::parse("marked item code without its 256-byte text")};
  return DocItemCode{
      DocItemCode::Marked{std::move(*text256), std::move(text64), std::move(digits)}};
}

}  // namespace qel::converter
