#include "converter/currency.hpp"

#include <array>

#include "converter/encoding.hpp"

namespace qel::converter {

namespace {

// The first UTF-8 error in `bytes` as a Parse error, or nothing.
Status<CodecError> check_utf8(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8_step(bytes.subspan(i));
    if (step.status == Utf8Step::Invalid)
      return Err{CodecError::parse("invalid utf-8 sequence of " + std::to_string(step.length) +
                                   " bytes from index " + std::to_string(i))};
    if (step.status == Utf8Step::Truncated)
      return Err{CodecError::parse("incomplete utf-8 byte sequence from index " +
                                   std::to_string(i))};
    i += step.length;
  }
  return ok_unit;
}

}  // namespace

Status<CodecError> currency_write(BitWriter& w, std::string_view currency) {
  // A byte string that is not UTF-8 is no currency name either: writing it
  // would give a document that cannot be read back.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(currency.data()),
                                       currency.size());
  if (bytes.size() != kCurrencyWidth || !check_utf8(bytes).ok())
    return Err{CodecError::invalid_param("Invalid currency name")};
  w.write_bytes(bytes);
  return ok_unit;
}

Result<std::string, CodecError> currency_read(BitReader& r) {
  std::array<uint8_t, kCurrencyWidth> bytes{};
  QEL_TRY(r.read_bytes(bytes, 8));
  QEL_TRY(check_utf8(bytes));
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace qel::converter
