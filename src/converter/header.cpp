#include "converter/header.hpp"

namespace qel::converter {

Status<CodecError> header_write(BitWriter& w, const DocHeader& header) {
  return record_write(w, header);
}

Result<DocHeader, CodecError> header_read(BitReader& r) {
  DocHeader header;
  QEL_TRY(record_read(r, header));
  return header;
}

}  // namespace qel::converter
