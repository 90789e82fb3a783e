#include "converter/docs.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qel::converter {

namespace {

template <class Doc>
constexpr uint8_t type_id_of() {
  return static_cast<uint8_t>(Layout<Doc>::type_id);
}

template <class Doc>
size_t size_hint(const Doc& doc) {
  if constexpr (requires { Layout<Doc>::size_hint(doc); }) return Layout<Doc>::size_hint(doc);
  else return 64;
}

template <Record Doc>
Result<std::vector<uint8_t>, CodecError> write_kind(const Doc& doc) {
  BitWriter w(size_hint(doc));
  w.write_u8(type_id_of<Doc>());
  QEL_TRY(record_write(w, doc));
  return std::move(w).take_bytes();
}

template <Record Doc>
Result<QelDocument, CodecError> read_kind(BitReader& r) {
  QelDocument doc{std::in_place_type<Doc>};
  QEL_TRY(record_read(r, std::get<Doc>(doc)));
  return doc;
}

// Finds the kind of type id `id` in QelDocument and reads its body.
template <size_t... I>
Result<QelDocument, CodecError> body_read(uint8_t id, BitReader& r, std::index_sequence<I...>) {
  std::optional<Result<QelDocument, CodecError>> out;
  (void)((id == type_id_of<std::variant_alternative_t<I, QelDocument>>() &&
          (out.emplace(read_kind<std::variant_alternative_t<I, QelDocument>>(r)), true)) ||
         ...);
  if (!out)
    return Err{CodecError::parse("Could not match enum variant id = " + std::to_string(id) +
                                 " on enum `QelDocument`")};
  return std::move(*out);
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
  QEL_TRY_ASSIGN(QelDocument doc,
                 body_read(id, r, std::make_index_sequence<std::variant_size_v<QelDocument>>{}));
  if (r.remaining_bits() != 0) return Err{CodecError::parse("Too much data")};
  return doc;
}

}  // namespace qel::converter
