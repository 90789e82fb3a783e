// The sale receipt: its request and response, the receipt with its restaurant
// data, and the sums that the sale computes into it. SaleCalculationsSums also
// serves the order's sums.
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

// Amounts keyed by text: the change per currency, the VAT per rate (Money).
using MoneyMap = Map<Text, int64_t, 2>;

struct RestaurantInformation {
  // After decoding, this views the request's bytes instead of owning a copy, so the input buffer
  // has to outlive the receipt.
  Text order_id;
  uint32_t bill_number = 0;
  uint32_t table = 0;
  std::optional<uint32_t> place;
  friend bool operator==(const RestaurantInformation&, const RestaurantInformation&) = default;
};

// Three sums of one level of a receipt or order (Money).
struct SaleCalculationsSums {
  int64_t discounts = 0;
  int64_t markups = 0;
  int64_t sum = 0;
  friend bool operator==(const SaleCalculationsSums&, const SaleCalculationsSums&) = default;
};

// Payment totals of one currency (Money).
struct SalePaymentsCalculations {
  int64_t cash = 0;
  int64_t card = 0;
  int64_t other = 0;
  int64_t cash_change = 0;
  friend bool operator==(const SalePaymentsCalculations&, const SalePaymentsCalculations&) = default;
};

// Keyed by currency code.
using SalePaymentsMap = Map<Text, SalePaymentsCalculations, 1>;

struct SaleCalculations {
  // Sums that are set but all zero still write a key and a length of 0, two bytes; unset ones
  // write nothing, and the two states compare unequal.
  std::optional<SaleCalculationsSums> cheque;
  std::optional<SaleCalculationsSums> items;
  SalePaymentsMap payments;
  // An amount of 0 keeps its entry: the key "20" with 0 becomes a 4-byte entry body that holds
  // only the key, and decoding gives the 0 back.
  MoneyMap taxes;  // keyed by the VAT rate in decimal
  friend bool operator==(const SaleCalculations&, const SaleCalculations&) = default;
};

struct Sale {
  std::optional<Header> header;
  ItemList items;
  std::optional<uint32_t> tp_tax_number;
  std::optional<RestaurantInformation> restaurant_information;
  Box<Modifier> markup;
  Box<Modifier> discount;
  PaymentList payments;
  MoneyMap change;
  // If the field occurs twice, the second merges into the first: one that carries only cheque
  // leaves the items sums already read in place.
  std::optional<SaleCalculations> calculations;
  friend bool operator==(const Sale&, const Sale&) = default;
};

using SaleRequest = OperationRequest<Sale, DocumentAttributes>;
using SaleResponse = OperationResponse<Sale, DocumentAttributes>;

// The request name also goes into the path that merge_fields records when a field of the request
// fails to decode; the encoded bytes hold no names.
template <>
struct OperationNames<Sale> {
  static constexpr std::string_view request = "SaleRequest", response = "SaleResponse";
};

template <>
struct Schema<RestaurantInformation> {
  using R = RestaurantInformation;
  static constexpr std::string_view name = "RestaurantInformation";
  static constexpr auto fields =
      std::make_tuple(field<1>("order_id", &R::order_id), field<2>("bill_number", &R::bill_number),
                      field<3>("table", &R::table), field<4>("place", &R::place));
};

// Order encodes its items_sums and cheque_sums through this Schema too, so a changed number here
// alters the bytes of both receipts and orders.
template <>
struct Schema<SaleCalculationsSums> {
  using S = SaleCalculationsSums;
  static constexpr std::string_view name = "SaleCalculationsSums";
  static constexpr auto fields = std::make_tuple(
      field<1>("discounts", &S::discounts), field<2>("markups", &S::markups), field<3>("sum", &S::sum));
};

template <>
struct Schema<SalePaymentsCalculations> {
  using P = SalePaymentsCalculations;
  static constexpr std::string_view name = "SalePaymentsCalculations";
  static constexpr auto fields =
      std::make_tuple(field<1>("cash", &P::cash), field<2>("card", &P::card),
                      field<3>("other", &P::other), field<4>("cash_change", &P::cash_change));
};

template <>
struct Schema<SaleCalculations> {
  using C = SaleCalculations;
  static constexpr std::string_view name = "SaleCalculations";
  static constexpr auto fields =
      std::make_tuple(field<1>("cheque", &C::cheque), field<2>("items", &C::items),
                      field<3>("payments", &C::payments), field<4>("taxes", &C::taxes));
};

template <>
struct Schema<Sale> {
  static constexpr std::string_view name = "Sale";
  // Number 4 is not declared: such a field is skipped on decoding and is gone when the sale is
  // encoded again. Encoding follows the tuple's order, so a new field belongs at its place by
  // number; renumbering an existing one makes bytes already written unreadable for that member.
  static constexpr auto fields = std::make_tuple(
      field<1>("header", &Sale::header), field<2>("items", &Sale::items),
      field<3>("tp_tax_number", &Sale::tp_tax_number),
      field<5>("restaurant_information", &Sale::restaurant_information),
      field<10>("markup", &Sale::markup), field<11>("discount", &Sale::discount),
      field<20>("payments", &Sale::payments), field<21>("change", &Sale::change),
      field<100>("calculations", &Sale::calculations));
};

}  // namespace qel::messages
