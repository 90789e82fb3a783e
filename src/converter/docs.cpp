/*
 * Converts document values to bytes and back through the Layout of their kind. Writing finds the
 * kind with std::visit, reading with a compile-time recursion that compares the leading id. A
 * failed step returns at once, dropping the partial buffer or document.
 */
#include "converter/docs.hpp"

#include <string>
#include <type_traits>
#include <utility>

namespace qel::converter {

namespace {

template <class Doc>
constexpr uint8_t type_id_of() {
  return static_cast<uint8_t>(Layout<Doc>::type_id);
}

template <Record Doc>
Result<std::vector<uint8_t>, CodecError> write_kind(const Doc& doc) {
  BitWriter w(Layout<Doc>::size_hint(doc));  // room for the usual document
  w.write_u8(type_id_of<Doc>());
  QEL_TRY(record_write(w, doc));
  // take_bytes needs an rvalue and asserts a byte boundary, so every body must end on one.
  return std::move(w).take_bytes();
}

// Reads the body of the kind of type id `id`, trying the kinds of
// QelDocument from the I-th on.
template <size_t I = 0>
Result<QelDocument, CodecError> body_read(uint8_t id, BitReader& r) {
  // The end test is if constexpr because variant_alternative_t does not compile for an index past
  // the last kind.
  if constexpr (I == std::variant_size_v<QelDocument>) {
    return Err{CodecError::parse("Could not match enum variant id = " + std::to_string(id) +
                                 " on enum `QelDocument`")};
  } else {
    using Doc = std::variant_alternative_t<I, QelDocument>;
    // Id 12 passes over SaleDoc and DepositDoc and stops at WithdrawDoc, I = 2.
    if (id != type_id_of<Doc>()) return body_read<I + 1>(id, r);
    Doc doc;
    QEL_TRY(record_read(r, doc));
    return QelDocument{std::move(doc)};
  }
}

}  // namespace

DocType doc_type(const QelDocument& doc) {
  return std::visit([](const auto& d) { return Layout<std::decay_t<decltype(d)>>::type_id; }, doc);
}

Result<std::vector<uint8_t>, CodecError> to_bytes(const QelDocument& doc) {
  return std::visit([](const auto& d) { return write_kind(d); }, doc);
}

Result<QelDocument, CodecError> from_bytes(std::span<const uint8_t> bytes) {
  BitReader r(bytes);
  QEL_TRY_ASSIGN(const uint8_t id, r.read_u8());
  QEL_TRY_ASSIGN(QelDocument doc, body_read(id, r));
  if (r.remaining_bits() != 0) return Err{CodecError::parse("Too much data")};
  return doc;
}

}  // namespace qel::converter
