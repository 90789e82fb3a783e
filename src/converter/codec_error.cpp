/*
 * Renders a CodecError as text: to_string puts the kind name first, then in parentheses the bit
 * width or the quoted text, which append_escaped copies byte by byte, passing control characters
 * without a short escape to append_hex_escape.
 */
#include "converter/codec_error.hpp"

namespace qel::converter {

std::string_view kind_name(CodecErrorKind kind) {
  switch (kind) {
    case CodecErrorKind::Incomplete: return "Incomplete";
    case CodecErrorKind::Parse: return "Parse";
    case CodecErrorKind::InvalidParam: return "InvalidParam";
    case CodecErrorKind::Unexpected: return "Unexpected";
  }
  // Reached only by a value that is none of the enumerators.
  return "Unknown";
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_hex_escape(std::string& out, uint32_t cp) {
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const uint32_t nibble = (cp >> shift) & 0xF;
    if (nibble != 0 || started || shift == 0) {
      out += kHex[nibble];
      started = true;
    }
  }
  out += '}';
}

void append_escaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_hex_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F, the second block of control characters.
      append_hex_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      // Bytes of other multi-byte characters pass through unchanged, one per turn.
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string to_string(const CodecError& error) {
  std::string out(kind_name(error.kind));
  out += '(';
  if (error.kind == CodecErrorKind::Incomplete) {
    out += std::to_string(error.bits);
    out += " bits";
  } else {
    out += '"';
    append_escaped(out, error.text);
    out += '"';
  }
  out += ')';
  return out;
}

}  // namespace qel::converter
