#include "converter/header.hpp"

#include "converter/currency.hpp"
#include "converter/texts.hpp"

namespace qel::converter {

Status<CodecError> header_write(BitWriter& w, const DocHeader& header) {
  w.write_u32(header.device_id);
  windows1251_text_write(w, header.cashier, kCashierWidth);
  w.write_u32(header.doc_number);
  QEL_TRY(date_time_write(w, header.at));
  return currency_write(w, header.currency);
}

Result<DocHeader, CodecError> header_read(BitReader& r) {
  DocHeader header;
  QEL_TRY_ASSIGN(header.device_id, r.read_u32());
  QEL_TRY_ASSIGN(header.cashier, windows1251_text_read(r, kCashierWidth));
  QEL_TRY_ASSIGN(header.doc_number, r.read_u32());
  QEL_TRY_ASSIGN(header.at, date_time_read(r));
  QEL_TRY_ASSIGN(header.currency, currency_read(r));
  return header;
}

}  // namespace qel::converter
