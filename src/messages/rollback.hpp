// The rollback of a sale: its request, the annulment document with the sale it
// annuls and that sale's signature, and its response.
#pragma once

#include <cstdint>
#include <optional>

#include "messages/counters.hpp"
#include "messages/operation.hpp"
#include "messages/schema.hpp"
#include "messages/shared.hpp"

namespace qel::messages {

// The annulment of one sale.
struct Rollback {
  std::optional<Header> header;
  Bytes target;                // the sale's binary document
  uint32_t target_number = 0;  // replaced by the rollback
  int64_t sum = 0;             // replaced by the rollback (Money)
  Bytes uid;
  Bytes signature;
  Bytes pub_key;
  friend bool operator==(const Rollback&, const Rollback&) = default;
};

using RollbackRequest = OperationRequest<Rollback, DocumentAttributes>;
using RollbackResponse = OperationResponse<Rollback, DocumentAttributes>;

template <>
struct OperationNames<Rollback> {
  static constexpr std::string_view request = "RollbackRequest", response = "RollbackResponse";
};

template <>
struct Schema<Rollback> {
  using R = Rollback;
  static constexpr std::string_view name = "Rollback";
  static constexpr auto fields = std::make_tuple(
      field<1>("header", &R::header), field<10>("target", &R::target),
      field<11>("target_number", &R::target_number), field<12>("sum", &R::sum),
      field<50>("uid", &R::uid), field<51>("signature", &R::signature),
      field<52>("pub_key", &R::pub_key));
};

}  // namespace qel::messages
