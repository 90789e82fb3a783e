/*
 * Moves text in and out of fixed-width fields. Writers fill exactly the given width, by cutting or
 * zero padding. Readers take the whole width into a stack buffer, decode it, and only then strip
 * the padding; a failed read returns its error before anything is decoded.
 */
#include "converter/texts.hpp"

#include <array>
#include <cassert>

#include "converter/encoding.hpp"

namespace qel::converter {

namespace {

// The cut counts bytes: at width 64, a 70-byte text loses its last 6 and a 60-byte one gains 4
// zeros.
void write_fixed(BitWriter& w, std::string_view bytes, size_t width) {
  if (bytes.size() >= width) {
    w.write_bytes(bytes.substr(0, width));
  } else {
    w.write_bytes(bytes);
    w.write_zero_bytes(width - bytes.size());
  }
}

// Only the tail is cut: NULs inside the text stay, and a field of nothing but zeros becomes an
// empty string.
void trim_trailing_nuls(std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '\0') --end;
  text.resize(end);
}

}  // namespace

void windows1251_text_write(BitWriter& w, std::string_view text, size_t width) {
  assert(width <= kText256Width);
  if (w.aligned()) {
    // Encoded straight into the document; the bytes the text leaves are zero.
    encode_windows1251_into(text, std::span(w.zeroed_bytes(width), width));
    return;
  }
  // Starts zeroed so that the bytes a short text leaves unfilled go out as zeros.
  std::array<uint8_t, kText256Width> buf{};
  encode_windows1251_into(text, std::span(buf.data(), width));
  w.write_bytes(std::span<const uint8_t>(buf.data(), width));
}

Result<std::string, CodecError> windows1251_text_read(BitReader& r, size_t width) {
  assert(width <= kText256Width);
  std::array<uint8_t, kText256Width> buf;
  const std::span<uint8_t> bytes(buf.data(), width);
  QEL_TRY(r.read_bytes(bytes, 8));
  std::string text = decode_with_bom_sniffing(bytes);
  trim_trailing_nuls(text);
  return text;
}

void utf8_text_write(BitWriter& w, std::string_view text, size_t width) {
  write_fixed(w, text, width);
}

Result<std::string, CodecError> utf8_text_read(BitReader& r, size_t width) {
  assert(width <= kText256Width);
  std::array<uint8_t, kText256Width> buf;
  const std::span<uint8_t> bytes(buf.data(), width);
  QEL_TRY(r.read_bytes(bytes, 8));
  std::string text = decode_utf8_lossy(bytes);
  trim_trailing_nuls(text);
  return text;
}

}  // namespace qel::converter
