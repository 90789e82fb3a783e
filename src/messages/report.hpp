// The end-of-shift report: its request with the shift's counters of every
// document kind per currency, and its response, the report document.
#pragma once

#include <cstdint>
#include <optional>

#include "messages/counters.hpp"
#include "messages/schema.hpp"
#include "messages/shared.hpp"

namespace qel::messages {

// The counters of every document kind of one currency; each may be absent.
// The receipt and order counter sets are boxed, so that a value costs little
// for what it lacks.
struct DocumentsAttributes {
  std::optional<CashInOutAttributes> deposits;
  std::optional<CashInOutAttributes> withdraws;
  std::optional<CashInOutAttributes> ch_withdraws;
  Box<DocumentAttributes> sales;
  Box<DocumentAttributes> refunds;
  Box<DocumentAttributes> rollbacks;
  Box<OrdersAttributes> orders;
  friend bool operator==(const DocumentsAttributes&, const DocumentsAttributes&) = default;
};

// Keyed by currency code. Each entry holds its counters boxed, absent when
// the entry carries none: a request may name many currencies.
using CurrencyAttrsMap = Map<Text, Box<DocumentsAttributes>, 0>;

struct ReportRequest {
  std::optional<Context> context;
  uint32_t first_sale = 0;
  uint32_t last_sale = 0;
  std::optional<Timestamp> close_at;
  CurrencyAttrsMap attrs;
};

// Field 2 is always empty and so never declared.
struct ReportResponse {
  Bytes bin;
};

template <>
struct Schema<DocumentsAttributes> {
  using D = DocumentsAttributes;
  static constexpr std::string_view name = "DocumentsAttributes";
  static constexpr auto fields = std::make_tuple(
      field<1>("deposits", &D::deposits), field<2>("withdraws", &D::withdraws),
      field<3>("ch_withdraws", &D::ch_withdraws), field<4>("sales", &D::sales),
      field<5>("refunds", &D::refunds), field<6>("rollbacks", &D::rollbacks),
      field<7>("orders", &D::orders));
};

template <>
struct Schema<ReportRequest> {
  using R = ReportRequest;
  static constexpr std::string_view name = "ReportRequest";
  static constexpr auto fields = std::make_tuple(
      field<1>("context", &R::context), field<2>("first_sale", &R::first_sale),
      field<3>("last_sale", &R::last_sale), field<4>("close_at", &R::close_at),
      field<5>("attrs", &R::attrs));
  // Checked without a diagnostic line.
  static constexpr auto required =
      std::make_tuple(required_part(&R::context), required_part(&R::close_at));
};

template <>
struct Schema<ReportResponse> {
  static constexpr std::string_view name = "ReportResponse";
  static constexpr auto fields = std::make_tuple(field<1>("bin", &ReportResponse::bin));
};

}  // namespace qel::messages
