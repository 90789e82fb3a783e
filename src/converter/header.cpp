/*
 * Both directions walk the one field list in DocHeader's Layout, stopping at the first failure.
 */
#include "converter/header.hpp"

namespace qel::converter {

Status<CodecError> header_write(BitWriter& w, const DocHeader& header) {
  return record_write(w, header);
}

Result<DocHeader, CodecError> header_read(BitReader& r) {
  return record_read<DocHeader>(r);
}

}  // namespace qel::converter
