#include "converter/encoding.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace qel::converter {

namespace {

// Code points of the windows-1251 bytes 0x80 to 0xFF (the WHATWG index).
constexpr std::array<uint16_t, 128> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr uint32_t kReplacement = 0xFFFD;

// The byte for a code point, or -1 when windows-1251 has none.
int windows1251_byte(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  // А..я are the bytes C0..FF in order.
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (int i = 0; i < 64; ++i)
    if (kWindows1251High[static_cast<size_t>(i)] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string decode_utf8_lossy(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Step step = utf8_step(bytes.subspan(i));
    if (step.status == Utf8Step::Ok) {
      if (step.length == 1) {
        out += static_cast<char>(bytes[i]);
      } else {
        out.append(reinterpret_cast<const char*>(bytes.data() + i), step.length);
      }
    } else {
      append_utf8(out, kReplacement);
    }
    i += step.length;
  }
  return out;
}

std::string decode_utf16_lossy(std::span<const uint8_t> bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  uint32_t lead_surrogate = 0;  // pending high surrogate, 0 when none
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const uint32_t unit = big_endian ? (uint32_t{bytes[i]} << 8 | bytes[i + 1])
                                     : (uint32_t{bytes[i + 1]} << 8 | bytes[i]);
    if (lead_surrogate != 0) {
      const uint32_t lead = lead_surrogate;
      lead_surrogate = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // The lead stands alone; the unit is decoded on its own below.
      append_utf8(out, kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead_surrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  // A pending lead surrogate and an odd final byte make one error together.
  if (lead_surrogate != 0 || i < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

std::string decode_windows1251(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      append_utf8(out, kWindows1251High[b - 0x80]);
    }
  }
  return out;
}

std::string decode_with_bom_sniffing(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return decode_utf8_lossy(bytes.subspan(3));
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return decode_utf16_lossy(bytes.subspan(2), false);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return decode_utf16_lossy(bytes.subspan(2), true);
  return decode_windows1251(bytes);
}

namespace {

// The windows-1251 bytes of U+0400 to U+047F, 0 where it has none: the
// characters of the two-byte UTF-8 forms D0 xx and D1 xx, which hold all
// of Cyrillic.
constexpr std::array<uint8_t, 128> kCyrillicBytes = [] {
  std::array<uint8_t, 128> bytes{};
  for (uint32_t i = 0; i < 128; ++i) {
    const uint32_t cp = 0x0400 + i;
    if (cp >= 0x0410 && cp <= 0x044F) bytes[i] = static_cast<uint8_t>(cp - 0x0410 + 0xC0);
    for (uint32_t b = 0; b < 64; ++b)
      if (kWindows1251High[b] == cp) bytes[i] = static_cast<uint8_t>(0x80 + b);
  }
  return bytes;
}();

// The character at the front of the `n` (at least 1) bytes at `p`, when it
// is not ASCII and not in kCyrillicBytes, into at most `cap` bytes at `o`:
// its byte, or its numeric reference cut to `cap`.
struct Encoded {
  size_t read;
  size_t written;
};
[[gnu::noinline]] Encoded encode_other(const uint8_t* p, size_t n, uint8_t* o, size_t cap) {
  const Utf8Step step = utf8_step(p, n);
  const uint32_t cp = step.status == Utf8Step::Ok ? step.code_point : kReplacement;
  const int b = windows1251_byte(cp);
  if (b >= 0) {
    o[0] = static_cast<uint8_t>(b);
    return {step.length, 1};
  }
  char ref[16] = {'&', '#'};
  size_t len = 2;
  char digits[10];
  size_t d = 0;
  for (uint32_t v = cp; v != 0 || d == 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
  while (d > 0) ref[len++] = digits[--d];
  ref[len++] = ';';
  const size_t put = len < cap ? len : cap;
  std::memcpy(o, ref, put);
  return {step.length, put};
}

uint64_t load_little_endian(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

std::string encode_windows1251(std::string_view utf8) {
  // No character takes more than 8 bytes per UTF-8 byte: a lone invalid byte
  // becomes "&#65533;".
  std::string out(utf8.size() * 8, '\0');
  out.resize(encode_windows1251_into(
      utf8, std::span(reinterpret_cast<uint8_t*>(out.data()), out.size())));
  return out;
}

size_t encode_windows1251_into(std::string_view utf8, std::span<uint8_t> out) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const uint8_t* const end = p + utf8.size();
  uint8_t* o = out.data();
  uint8_t* const o_end = o + out.size();
  while (p != end && o != o_end) {
    if (end - p >= 8 && o_end - o >= 8) {
      // Eight bytes at once: eight ASCII characters, or four of kCyrillicBytes.
      const uint64_t word = load_little_endian(p);
      if ((word & 0x8080'8080'8080'8080ull) == 0) {
        std::memcpy(o, p, 8);
        p += 8;
        o += 8;
        continue;
      }
      if ((word & 0xC0FE'C0FE'C0FE'C0FEull) == 0x80D0'80D0'80D0'80D0ull) {
        const auto at = [word](unsigned c) {
          const uint64_t pair = word >> (16 * c);
          return kCyrillicBytes[(pair & 1) << 6 | (pair >> 8 & 0x3F)];
        };
        const uint8_t b0 = at(0), b1 = at(1), b2 = at(2), b3 = at(3);
        if (b0 != 0 && b1 != 0 && b2 != 0 && b3 != 0) {
          o[0] = b0;
          o[1] = b1;
          o[2] = b2;
          o[3] = b3;
          p += 8;
          o += 4;
          continue;
        }
      }
    }
    const uint8_t lead = *p;
    if (lead < 0x80) {
      *o++ = lead;
      ++p;
      continue;
    }
    if ((lead & 0xFE) == 0xD0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      const uint8_t b = kCyrillicBytes[(lead & 1u) << 6 | (p[1] & 0x3Fu)];
      if (b != 0) {
        *o++ = b;
        p += 2;
        continue;
      }
    }
    const Encoded e = encode_other(p, static_cast<size_t>(end - p), o, static_cast<size_t>(o_end - o));
    p += e.read;
    o += e.written;
  }
  return static_cast<size_t>(o - out.data());
}

}  // namespace qel::converter
