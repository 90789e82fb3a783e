// The registration of a restaurant order: its request, the order with its
// header and computed sums, and its response with the order's total carried as
// an encoded OrderSumRecord.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/counters.hpp"
#include "messages/items.hpp"
#include "messages/sale.hpp"
#include "messages/schema.hpp"
#include "messages/shared.hpp"

namespace qel::messages {

// The identity of an order.
struct OrderState {
  Text id;
  uint32_t open_shift_number = 0;
  friend bool operator==(const OrderState&, const OrderState&) = default;
};

struct OrderHeader {
  std::optional<OrderState> state;
  std::optional<Timestamp> at;
  Text cashier;
  // A table of 0 is the default and is not written, so it looks the same on the wire as no table.
  // A value wider than 32 bits keeps its low 32 when decoded.
  uint32_t table = 0;
  // Unlike table, a place of 0 that was sent stays distinct from an absent one and is encoded
  // again.
  std::optional<uint32_t> place;
  std::optional<Text> currency;  // absent means "BYN"
  friend bool operator==(const OrderHeader&, const OrderHeader&) = default;
};

struct Order {
  std::optional<OrderHeader> header;
  ItemList items;
  Box<Modifier> markup;
  Box<Modifier> discount;
  std::optional<Payment> prepayments;  // one payment: every occurrence merges into it
  // Presence is kept apart from zero: sums that are set but all zero still take three bytes, two
  // for the key (30 << 3 is 240, past the 127 that one byte holds) and one for the length 0.
  std::optional<SaleCalculationsSums> items_sums;
  std::optional<SaleCalculationsSums> cheque_sums;
  friend bool operator==(const Order&, const Order&) = default;
};

struct OrderRequest {
  std::optional<Context> context;
  std::optional<Order> doc;
  std::optional<OrdersAttributes> attrs;
  std::optional<uint64_t> prev_order_sum;  // absent for a new order
};

// The order's total; OrderResponse carries it encoded.
struct OrderSumRecord {
  // A total of 300 encodes as 08 AC 02, the key of field 1 and then the varint. A total of 0 is
  // the default, writes no field and so gives the empty byte string.
  uint64_t total = 0;
};

// Not an OperationResponse: doc is field 1 here and field 3 there, and there are no shift totals,
// so the two cannot be decoded as one another.
struct OrderResponse {
  std::optional<Order> doc;
  std::optional<OrdersAttributes> attrs;
  Bytes order_sum;  // an encoded OrderSumRecord, empty for a total of 0
};

template <>
struct Schema<OrderState> {
  static constexpr std::string_view name = "OrderState";
  static constexpr auto fields =
      std::make_tuple(field<1>("id", &OrderState::id),
                      field<2>("open_shift_number", &OrderState::open_shift_number));
};

template <>
struct Schema<OrderHeader> {
  using H = OrderHeader;
  static constexpr std::string_view name = "OrderHeader";
  // Tuple order is the order of writing; decoding matches by number and takes the fields in any
  // order. Undeclared numbers such as 2 are skipped, so encoding the header again drops them.
  static constexpr auto fields = std::make_tuple(
      field<1>("state", &H::state), field<3>("at", &H::at), field<10>("cashier", &H::cashier),
      field<11>("table", &H::table), field<12>("place", &H::place),
      field<13>("currency", &H::currency));
};

template <>
struct Schema<Order> {
  static constexpr std::string_view name = "Order";
  static constexpr auto fields = std::make_tuple(
      field<1>("header", &Order::header), field<2>("items", &Order::items),
      field<10>("markup", &Order::markup), field<11>("discount", &Order::discount),
      field<20>("prepayments", &Order::prepayments), field<30>("items_sums", &Order::items_sums),
      field<31>("cheque_sums", &Order::cheque_sums));
};

template <>
struct Schema<OrderRequest> {
  using R = OrderRequest;
  static constexpr std::string_view name = "OrderRequest";
  static constexpr auto fields =
      std::make_tuple(field<1>("context", &R::context), field<2>("doc", &R::doc),
                      field<3>("attrs", &R::attrs), field<10>("prev_order_sum", &R::prev_order_sum));
  // prev_order_sum is not among these parts, so its absence does not count as a missing part of
  // the request.
  static constexpr auto required = document_request_parts<R>();
};

template <>
struct Schema<OrderSumRecord> {
  static constexpr std::string_view name = "OrderSumRecord";
  static constexpr auto fields = std::make_tuple(field<1>("total", &OrderSumRecord::total));
};

template <>
struct Schema<OrderResponse> {
  using R = OrderResponse;
  static constexpr std::string_view name = "OrderResponse";
  static constexpr auto fields = std::make_tuple(
      field<1>("doc", &R::doc), field<2>("attrs", &R::attrs), field<3>("order_sum", &R::order_sum));
};

}  // namespace qel::messages
