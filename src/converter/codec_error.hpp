// The one error value of the document writer and reader. A failed read
// reports the width of the field that ran past the end of the input; every
// other failure carries a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::converter {

enum class CodecErrorKind : uint8_t {
  Incomplete,    // input ended inside a field; `bits` is that field's width
  Parse,         // the bytes do not form a document (type id, surplus, currency)
  InvalidParam,  // a value the field cannot hold, or an impossible date or time
  Unexpected,    // a non-digit character in an item code
};

struct CodecError {
  CodecErrorKind kind = CodecErrorKind::Parse;
  uint32_t bits = 0;  // Incomplete only
  std::string text;   // every other kind

  static CodecError incomplete(uint32_t bits) { return {CodecErrorKind::Incomplete, bits, {}}; }
  static CodecError parse(std::string text) { return {CodecErrorKind::Parse, 0, std::move(text)}; }
  static CodecError invalid_param(std::string text) {
    return {CodecErrorKind::InvalidParam, 0, std::move(text)};
  }
  static CodecError unexpected(std::string text) {
    return {CodecErrorKind::Unexpected, 0, std::move(text)};
  }

  friend bool operator==(const CodecError&, const CodecError&) = default;
};

std::string_view kind_name(CodecErrorKind kind);

// The diagnostic form written into the callers' diagnostic lines:
// `Incomplete(8 bits)`, `Parse("Too much data")`. Inside the quotes double
// quotes and backslashes are escaped with a backslash, tab, line feed and
// carriage return as \t \n \r, and every other control character as \u{hex}.
std::string to_string(const CodecError& error);

}  // namespace qel::converter
