#include "messages/wire.hpp"

#include "common/utf8.hpp"

namespace qel::messages {

std::string_view wire_type_name(WireType wt) {
  switch (wt) {
    case WireType::Varint: return "Varint";
    case WireType::SixtyFourBit: return "SixtyFourBit";
    case WireType::LengthDelimited: return "LengthDelimited";
    case WireType::StartGroup: return "StartGroup";
    case WireType::EndGroup: return "EndGroup";
    case WireType::ThirtyTwoBit: return "ThirtyTwoBit";
  }
  return "?";
}

std::string DecodeError::to_string() const {
  std::string s = description;
  if (!path.empty()) {
    s += " (";
    for (size_t i = 0; i < path.size(); ++i) {
      if (i != 0) s += ", ";
      s += path[i].message;
      s += '.';
      s += path[i].field;
    }
    s += ')';
  }
  return s;
}

DecodeStatus DecodeStatus::fail(std::string description) {
  DecodeStatus s;
  s.err_ = new DecodeError{std::move(description), {}};
  return s;
}

DecodeStatus read_varint_slow(Reader& r, uint64_t& out) {
  // With ten bytes at hand no step needs a bounds check.
  if (r.remaining() >= 10) {
    const uint8_t* p = r.p;
    uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
      const uint8_t b = p[i];
      v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
      if (b < 0x80) {
        r.p = p + i + 1;
        out = v;
        return {};
      }
    }
    // The tenth byte carries only the top bit of a 64-bit value.
    if (p[9] > 1) return DecodeStatus::fail("invalid varint");
    r.p = p + 10;
    out = v | static_cast<uint64_t>(p[9]) << 63;
    return {};
  }
  uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (r.p == r.end) return DecodeStatus::fail("invalid varint");
    const uint8_t b = *r.p++;
    if (i == 9 && b > 1) return DecodeStatus::fail("invalid varint");
    v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if (b < 0x80) {
      out = v;
      return {};
    }
  }
  return DecodeStatus::fail("invalid varint");  // unreachable: the tenth byte ends the loop
}

DecodeStatus read_key_slow(Reader& r, uint32_t& number, WireType& wt) {
  uint64_t key;
  QEL_DECODE_TRY(read_varint(r, key));
  if (key > 0xFFFFFFFFu) return DecodeStatus::fail("invalid key value: " + std::to_string(key));
  const uint32_t type = static_cast<uint32_t>(key & 7);
  if (type > 5) return DecodeStatus::fail("invalid wire type value: " + std::to_string(type));
  number = static_cast<uint32_t>(key >> 3);
  if (number == 0) return DecodeStatus::fail("invalid tag value: 0");
  wt = static_cast<WireType>(type);
  return {};
}

DecodeStatus read_length_slow(Reader& r, size_t& len) {
  uint64_t v;
  QEL_DECODE_TRY(read_varint(r, v));
  if (v > r.remaining()) return DecodeStatus::fail("buffer underflow");
  len = static_cast<size_t>(v);
  return {};
}

DecodeStatus skip_field(Reader& r, WireType wt, uint32_t number, int budget) {
  if (budget <= 0) return DecodeStatus::fail("recursion limit reached");
  uint64_t len = 0;
  switch (wt) {
    case WireType::Varint: {
      uint64_t ignored;
      QEL_DECODE_TRY(read_varint(r, ignored));
      break;
    }
    case WireType::SixtyFourBit: len = 8; break;
    case WireType::ThirtyTwoBit: len = 4; break;
    case WireType::LengthDelimited: QEL_DECODE_TRY(read_varint(r, len)); break;
    case WireType::StartGroup:
      for (;;) {
        uint32_t inner;
        WireType inner_wt;
        QEL_DECODE_TRY(read_key(r, inner, inner_wt));
        if (inner_wt == WireType::EndGroup) {
          if (inner != number) return DecodeStatus::fail("unexpected end group tag");
          break;
        }
        QEL_DECODE_TRY(skip_field(r, inner_wt, inner, budget - 1));
      }
      break;
    case WireType::EndGroup: return DecodeStatus::fail("unexpected end group tag");
  }
  if (len > r.remaining()) return DecodeStatus::fail("buffer underflow");
  r.p += len;
  return {};
}

DecodeStatus wrong_wire_type(WireType got, WireType expected) {
  std::string s = "invalid wire type: ";
  s += wire_type_name(got);
  s += " (expected ";
  s += wire_type_name(expected);
  s += ')';
  return DecodeStatus::fail(std::move(s));
}

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Whether the eight bytes of `w`, starting at a character boundary, are ASCII
// and whole two-byte characters only, a last lead byte aside (its
// continuation is in the next word). Sets `step` to the bytes settled: 8, or
// 7 when the last byte is such a lead.
bool two_byte_word(uint64_t w, size_t& step) {
  const uint64_t high = w & kHighBits;
  const uint64_t bit6 = (w << 1) & kHighBits;
  const uint64_t bit5 = (w << 2) & kHighBits;
  const uint64_t lead = high & bit6 & ~bit5;  // 110xxxxx
  const uint64_t cont = high & ~bit6;         // 10xxxxxx
  // Leads of three or four bytes, and the overlong leads C0 and C1 (no bit
  // of 0x1E set), are left to the character-by-character check.
  const uint64_t not_overlong = ((w & 0x1E1E1E1E1E1E1E1Eull) + 0x7F7F7F7F7F7F7F7Full) & kHighBits;
  if ((high & bit6 & bit5) != 0 || (lead & ~not_overlong) != 0) return false;
  // Every lead is followed by exactly one continuation byte.
  if ((lead << 8) != cont) return false;
  step = lead >> 63 ? 7 : 8;
  return true;
}

// Checks the characters from `i` on until at least `stop` (at most `n`) and
// leaves `i` at the character boundary reached.
bool check_chars(const uint8_t* s, size_t n, size_t& i, size_t stop) {
  while (i < stop) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(s + i, n - i);
    if (step.status != Utf8Step::Ok) return false;
    i += step.length;
  }
  return true;
}

}  // namespace

bool is_valid_utf8_full(const uint8_t* s, size_t n) {
  // Eight bytes at a time while they are ASCII and two-byte characters (all
  // of Cyrillic); a word with anything else is checked one character at a time.
  size_t i = 0;
  while (i + 8 <= n) {
    const uint64_t w = load_le64(s + i);
    size_t step;
    if ((w & kHighBits) == 0) {
      i += 8;
    } else if (two_byte_word(w, step)) {
      i += step;
    } else if (!check_chars(s, n, i, i + 8)) {
      return false;
    }
  }
  // A tail shorter than a word is read with the bytes before it, which are
  // shifted out: zeros (ASCII) take their place at the top.
  if (i < n && n >= 8) {
    const uint64_t tail = load_le64(s + n - 8) >> (8 * (8 - (n - i)));
    size_t step;
    if ((tail & kHighBits) == 0 || two_byte_word(tail, step)) return true;
  }
  return check_chars(s, n, i, n);
}

void LengthTape::grow() {
  // Four times the room: a big response moves out of the inline slots in one
  // or two steps.
  const size_t cap = cap_ * 4;
  auto bigger = std::make_unique_for_overwrite<size_t[]>(cap);
  std::memcpy(bigger.get(), data_, size_ * sizeof(size_t));
  heap_ = std::move(bigger);
  data_ = heap_.get();
  cap_ = cap;
}

namespace {

bool scan_varint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64 && p < end; shift += 7) {
    const uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return true;
  }
  return false;
}

// Steps over `n` bytes if they are there.
bool scan_skip(const uint8_t*& p, const uint8_t* end, uint64_t n) {
  if (n > static_cast<uint64_t>(end - p)) return false;
  p += n;
  return true;
}

}  // namespace

size_t count_occurrences(const uint8_t* p, const uint8_t* end, uint32_t key) {
  size_t count = 0;
  uint64_t k = key;
  uint64_t v;
  while (k == key) {
    // The value of an occurrence of `key`, a length-delimited one.
    if (!scan_varint(p, end, v) || !scan_skip(p, end, v)) return count;
    ++count;
    // Steps over other fields up to the next occurrence.
    for (;;) {
      if (p >= end || !scan_varint(p, end, k)) return count;
      if (k == key) break;
      bool ok = false;
      switch (static_cast<WireType>(k & 7)) {
        case WireType::Varint: ok = scan_varint(p, end, v); break;
        case WireType::SixtyFourBit: ok = scan_skip(p, end, 8); break;
        case WireType::ThirtyTwoBit: ok = scan_skip(p, end, 4); break;
        case WireType::LengthDelimited: ok = scan_varint(p, end, v) && scan_skip(p, end, v); break;
        default: break;  // groups and invalid wire types end the count
      }
      if (!ok) return count;
    }
  }
  return count;
}

}  // namespace qel::messages
