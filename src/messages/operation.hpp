// The request and response frame that the receipt and cash operations share:
// the request carries the context, the document and the counters so far; the
// response the shift totals, the updated counters, the echoed document, the
// binary document and the operation's total. Each document names its own
// request and response through `OperationNames`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "messages/schema.hpp"
#include "messages/shared.hpp"

namespace qel::messages {

// Specialised per document: `request` and `response`, the message names.
template <class Doc>
struct OperationNames;

template <class Doc, class Attrs>
struct OperationRequest {
  std::optional<Context> context;
  std::optional<Doc> doc;
  std::optional<Attrs> attrs;
};

template <class Doc, class Attrs>
struct OperationResponse {
  CashMap shift_attrs;
  std::optional<Attrs> attrs;
  std::optional<Doc> doc;
  Bytes bin;
  int64_t total = 0;
};

template <class Doc, class Attrs>
struct Schema<OperationRequest<Doc, Attrs>> {
  using R = OperationRequest<Doc, Attrs>;
  static constexpr std::string_view name = OperationNames<Doc>::request;
  static constexpr auto fields = std::make_tuple(
      field<1>("context", &R::context), field<2>("doc", &R::doc), field<3>("attrs", &R::attrs));
  static constexpr auto required = document_request_parts<R>();
};

// Field 5 of the responses, where they have one, is always empty and so never declared.
template <class Doc, class Attrs>
struct Schema<OperationResponse<Doc, Attrs>> {
  using R = OperationResponse<Doc, Attrs>;
  static constexpr std::string_view name = OperationNames<Doc>::response;
  static constexpr auto fields = std::make_tuple(
      field<1>("shift_attrs", &R::shift_attrs), field<2>("attrs", &R::attrs),
      field<3>("doc", &R::doc), field<4>("bin", &R::bin), field<6>("total", &R::total));
};

}  // namespace qel::messages
