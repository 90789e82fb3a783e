// The 37-byte header that opens every document kind but the report: device
// number (32 bits), cashier (20-byte windows-1251 text), document number
// (32 bits), local date-time, currency.
#pragma once

#include <cstdint>

#include "common/text.hpp"
#include "converter/layout.hpp"
#include "converter/texts.hpp"

namespace qel::converter {

// An operation's header views the request's texts; one read from a document
// owns them.
struct DocHeader {
  uint32_t device_id = 0;
  Text cashier;
  uint32_t doc_number = 0;
  DocDateTime at;
  Text currency;

  friend bool operator==(const DocHeader&, const DocHeader&) = default;
};

template <>
struct Layout<DocHeader> {
  static constexpr auto fields = std::make_tuple(
      field<Uint<32>>(&DocHeader::device_id),
      field<Windows1251Text<kCashierWidth>>(&DocHeader::cashier),
      field<Uint<32>>(&DocHeader::doc_number), field<DateTimeField>(&DocHeader::at),
      field<CurrencyField>(&DocHeader::currency));
};

inline constexpr size_t kDocHeaderBytes = 37;

// Fails only through the date-time or the currency, writing nothing usable.
[[nodiscard]] Status<CodecError> header_write(BitWriter& w, const DocHeader& header);
[[nodiscard]] Result<DocHeader, CodecError> header_read(BitReader& r);

}  // namespace qel::converter
