// Messages shared by every operation: the time stamp, the document header and
// the register's context with its shift state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/schema.hpp"

namespace qel::messages {

// Equality compares the members as stored and carries nothing from nanos into seconds, so {1, 0}
// and {0, 1000000000} are unequal.
struct Timestamp {
  int64_t seconds = 0;
  int32_t nanos = 0;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct Header {
  Text cashier;
  Text currency;
  // An absent time stamp differs from a present one holding zeros: the two headers compare
  // unequal.
  std::optional<Timestamp> at;
  uint32_t number = 0;
  std::optional<Text> cashier_id;
  friend bool operator==(const Header&, const Header&) = default;
};

// Shift totals of one currency (Money).
struct GeneralAttributes {
  int64_t cash_in = 0;
  int64_t income = 0;
  friend bool operator==(const GeneralAttributes&, const GeneralAttributes&) = default;
};

// Keyed by currency code; a register works in a few currencies.
using CashMap = Map<Text, GeneralAttributes, 4>;

struct ShiftContext {
  // Two independent optionals: the type itself allows a closing time without an opening time, so
  // code that needs both must test both.
  std::optional<Timestamp> opened_at;
  std::optional<Timestamp> closed_at;
  CashMap attrs;
  friend bool operator==(const ShiftContext&, const ShiftContext&) = default;
};

// The currency codes of the register: a few.
using CurrencyList = List<Text, 4>;

struct Context {
  CurrencyList currencies;
  int64_t ch_max_value = 0;
  // Absent is distinct from a present ShiftContext with no times and no totals; test the optional
  // before reading through it.
  std::optional<ShiftContext> shift_ctx;
  uint32_t next_doc_number = 0;
  uint32_t next_shift_number = 0;
  uint32_t device_id = 0;
  uint32_t tax_number = 0;
  friend bool operator==(const Context&, const Context&) = default;
};

// The specialisations follow the structs because a pointer to member needs the complete type. Each
// entry ties a field number to a name and a member. A member left out of the tuple still takes
// part in operator== but has no entry here.
template <>
struct Schema<Timestamp> {
  static constexpr std::string_view name = "Timestamp";
  static constexpr auto fields = std::make_tuple(field<1>("seconds", &Timestamp::seconds),
                                                 field<2>("nanos", &Timestamp::nanos));
};

template <>
struct Schema<Header> {
  static constexpr std::string_view name = "Header";
  // The number identifies a field on the wire, so renumbering one makes already encoded data
  // unreadable for it. Numbers 1 to 4 fit a one-byte key; 50 gives 50 << 3 = 400, past 127, so its
  // key takes two bytes.
  static constexpr auto fields = std::make_tuple(
      field<1>("cashier", &Header::cashier), field<2>("currency", &Header::currency),
      field<3>("at", &Header::at), field<4>("number", &Header::number),
      field<50>("cashier_id", &Header::cashier_id));
};

template <>
struct Schema<GeneralAttributes> {
  static constexpr std::string_view name = "GeneralAttributes";
  static constexpr auto fields = std::make_tuple(field<1>("cash_in", &GeneralAttributes::cash_in),
                                                 field<2>("income", &GeneralAttributes::income));
};

template <>
struct Schema<ShiftContext> {
  static constexpr std::string_view name = "ShiftContext";
  static constexpr auto fields = std::make_tuple(field<1>("opened_at", &ShiftContext::opened_at),
                                                 field<2>("closed_at", &ShiftContext::closed_at),
                                                 field<3>("attrs", &ShiftContext::attrs));
};

template <>
struct Schema<Context> {
  static constexpr std::string_view name = "Context";
  // The value type comes from the member pointer, so changing a member's type in Context also
  // changes its schema entry.
  static constexpr auto fields = std::make_tuple(
      field<1>("currencies", &Context::currencies),
      field<2>("ch_max_value", &Context::ch_max_value), field<3>("shift_ctx", &Context::shift_ctx),
      field<4>("next_doc_number", &Context::next_doc_number),
      field<5>("next_shift_number", &Context::next_shift_number),
      field<6>("device_id", &Context::device_id), field<7>("tax_number", &Context::tax_number));
};

}  // namespace qel::messages
