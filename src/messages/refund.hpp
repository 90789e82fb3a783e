// The refund receipt: its request and response, and the sums the refund
// computes into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/counters.hpp"
#include "messages/items.hpp"
#include "messages/operation.hpp"
#include "messages/schema.hpp"
#include "messages/shared.hpp"

namespace qel::messages {

// Amounts paid back in one currency (Money).
struct RefundPaymentsCalculations {
  // An amount of 0 is not written. A currency whose three amounts are all 0 keeps its map entry
  // but loses the value: for "BYN" the entry's body is 5 bytes (key byte, length, three letters)
  // and decodes back to zeros.
  int64_t cash = 0;
  int64_t card = 0;
  int64_t other = 0;
  friend bool operator==(const RefundPaymentsCalculations&, const RefundPaymentsCalculations&) = default;
};

// Keyed by currency code.
using RefundPaymentsMap = Map<Text, RefundPaymentsCalculations, 1>;

struct RefundCalculations {
  int64_t sum = 0;
  RefundPaymentsMap payments;
  friend bool operator==(const RefundCalculations&, const RefundCalculations&) = default;
};

struct Refund {
  std::optional<Header> header;
  ItemList items;
  PaymentList payments;
  // Decoded like the other fields when a request carries it, so until the refund rebuilds it the
  // values here are the sender's.
  std::optional<RefundCalculations> calculations;  // rebuilt by the refund
  friend bool operator==(const Refund&, const Refund&) = default;
};

using RefundRequest = OperationRequest<Refund, DocumentAttributes>;
using RefundResponse = OperationResponse<Refund, DocumentAttributes>;

// Has to be seen before the Schema of RefundRequest or RefundResponse is instantiated: their names
// are read from here, and the primary template has no definition to fall back on.
template <>
struct OperationNames<Refund> {
  static constexpr std::string_view request = "RefundRequest", response = "RefundResponse";
};
// Comes before the Schema that uses the payments map: RefundPaymentsCalculations counts as a
// Message only through this specialisation, and the map's codec chooses how to write its values by
// that.
template <>
struct Schema<RefundPaymentsCalculations> {
  using P = RefundPaymentsCalculations;
  static constexpr std::string_view name = "RefundPaymentsCalculations";
  static constexpr auto fields = std::make_tuple(
      field<1>("cash", &P::cash), field<2>("card", &P::card), field<3>("other", &P::other));
};

template <>
struct Schema<RefundCalculations> {
  using C = RefundCalculations;
  static constexpr std::string_view name = "RefundCalculations";
  static constexpr auto fields =
      std::make_tuple(field<1>("sum", &C::sum), field<2>("payments", &C::payments));
};

template <>
struct Schema<Refund> {
  static constexpr std::string_view name = "Refund";
  static constexpr auto fields =
      std::make_tuple(field<1>("header", &Refund::header), field<2>("items", &Refund::items),
                      field<20>("payments", &Refund::payments),
                      field<100>("calculations", &Refund::calculations));
};

}  // namespace qel::messages
