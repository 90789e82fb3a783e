// The binary fiscal document: seven kinds, told apart on the wire only by
// the type id in the first byte, each followed by the body of its kind and
// nothing else (no length, version or checksum).
//
// QelDocument lists the kinds; each kind's Layout declares its type id, its
// name, its body and the bytes to reserve for writing it, and to_bytes and
// from_bytes walk that list. Adding a kind is its DocType, its record with
// its Layout, and its place in the list.
//
// to_bytes writes a document value; from_bytes reads one back and is strict
// about lengths (every field present, no bytes left over) and lenient about
// values that select nothing (zero fills, amount sign flags).
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "converter/cash_docs.hpp"
#include "converter/codec_error.hpp"
#include "converter/doc_type.hpp"
#include "converter/receipt_docs.hpp"
#include "converter/report_doc.hpp"

namespace qel::converter {

// The declaration order is not the order of the type ids.
using QelDocument = std::variant<SaleDoc, DepositDoc, WithdrawDoc, CardHolderWithdrawDoc,
                                 RefundDoc, RollbackDoc, ReportDoc>;

DocType doc_type(const QelDocument& doc);

// Writes the document; on failure returns the first field's error and no bytes.
[[nodiscard]] Result<std::vector<uint8_t>, CodecError> to_bytes(const QelDocument& doc);

// Reads a document from the whole input.
[[nodiscard]] Result<QelDocument, CodecError> from_bytes(std::span<const uint8_t> bytes);

}  // namespace qel::converter
