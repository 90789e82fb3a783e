// The end-of-shift report (type id 15), the one kind without a header: the
// register's numbers and the shift's times, then one CurrencyCounters block
// per currency (at most 255, counted in 8 bits). Every amount has sign 0;
// counts are written in their widths (16 or 24 bits), the 24-bit ones as the
// low 24 bits of their 32-bit value, since the report's counts wrap there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/doc_type.hpp"
#include "converter/layout.hpp"

namespace qel::converter {

struct CountedAmount16 {
  uint16_t count = 0;
  DocAmount sum;
  friend bool operator==(const CountedAmount16&, const CountedAmount16&) = default;
};

template <>
struct Layout<CountedAmount16> {
  static constexpr auto fields = std::make_tuple(field<Uint<16>>(&CountedAmount16::count),
                                                 field<Amount<false>>(&CountedAmount16::sum));
};

struct CountedAmount24 {
  uint32_t count = 0;  // the low 24 bits are written
  DocAmount sum;
  friend bool operator==(const CountedAmount24&, const CountedAmount24&) = default;
};

template <>
struct Layout<CountedAmount24> {
  static constexpr auto fields = std::make_tuple(field<WrappingUint<24>>(&CountedAmount24::count),
                                                 field<Amount<false>>(&CountedAmount24::sum));
};

// The shift's order counters in the block's currency.
struct OrdersCounters {
  CountedAmount24 opened;
  CountedAmount24 canceled;
  CountedAmount24 closed;
  CountedAmount24 corrected;
  CountedAmount24 moved;
  friend bool operator==(const OrdersCounters&, const OrdersCounters&) = default;
};

template <>
struct Layout<OrdersCounters> {
  static constexpr auto fields = std::make_tuple(
      field<Nested>(&OrdersCounters::opened), field<Nested>(&OrdersCounters::canceled),
      field<Nested>(&OrdersCounters::closed), field<Nested>(&OrdersCounters::corrected),
      field<Nested>(&OrdersCounters::moved));
};

// Sales and rollbacks that carry a third party's taxpayer number.
struct ThirdPartyCounters {
  CountedAmount16 sales;
  CountedAmount16 rollbacks;
  friend bool operator==(const ThirdPartyCounters&, const ThirdPartyCounters&) = default;
};

template <>
struct Layout<ThirdPartyCounters> {
  static constexpr auto fields = std::make_tuple(field<Nested>(&ThirdPartyCounters::sales),
                                                 field<Nested>(&ThirdPartyCounters::rollbacks));
};

// On the wire a flags byte (bit 0 orders, bit 1 third party) derived from the
// two records, then the records present.
struct OptionalCounterBlocks {
  std::optional<OrdersCounters> orders;
  std::optional<ThirdPartyCounters> third_party;
  friend bool operator==(const OptionalCounterBlocks&, const OptionalCounterBlocks&) = default;
};

template <>
struct Layout<OptionalCounterBlocks> {
  // Flag bits 2-7 announce nothing and are ignored.
  static constexpr auto fields = std::make_tuple(
      PresenceByte<&OptionalCounterBlocks::orders, &OptionalCounterBlocks::third_party,
                   UnknownPresence::Ignored>{},
      field<IfPresent<Nested>>(&OptionalCounterBlocks::orders),
      field<IfPresent<Nested>>(&OptionalCounterBlocks::third_party));
};

// One currency's counters: 108 bytes, plus 45 with orders and 16 with the
// third party.
struct CurrencyCounters {
  std::string currency;
  uint16_t sales_count = 0;
  DocAmount sales_total;
  DocAmount sales_cashless;
  DocAmount sales_cash;
  CountedAmount16 refunds;
  CountedAmount16 deposits;
  CountedAmount16 withdraws;
  CountedAmount16 ch_withdraws;
  CountedAmount16 reserved1;
  CountedAmount16 rollbacks;
  CountedAmount16 reserved2;
  CountedAmount24 sales_si;
  CountedAmount24 sales_ukz;
  uint32_t refunds_si_count = 0;  // the low 24 bits are written
  uint32_t refunds_ukz_count = 0;  // the low 24 bits are written
  uint16_t rollbacks_si_count = 0;
  uint16_t rollbacks_ukz_count = 0;
  OptionalCounterBlocks blocks;
  friend bool operator==(const CurrencyCounters&, const CurrencyCounters&) = default;
};

template <>
struct Layout<CurrencyCounters> {
  using C = CurrencyCounters;
  static constexpr auto fields = std::make_tuple(
      field<CurrencyField>(&C::currency), field<Uint<16>>(&C::sales_count),
      field<Amount<false>>(&C::sales_total), field<Amount<false>>(&C::sales_cashless),
      field<Amount<false>>(&C::sales_cash), field<Nested>(&C::refunds),
      field<Nested>(&C::deposits), field<Nested>(&C::withdraws), field<Nested>(&C::ch_withdraws),
      field<Nested>(&C::reserved1), field<Nested>(&C::rollbacks), field<Nested>(&C::reserved2),
      field<Nested>(&C::sales_si), field<Nested>(&C::sales_ukz),
      field<WrappingUint<24>>(&C::refunds_si_count),
      field<WrappingUint<24>>(&C::refunds_ukz_count), field<Uint<16>>(&C::rollbacks_si_count),
      field<Uint<16>>(&C::rollbacks_ukz_count), field<Nested>(&C::blocks));
};

// The block of "BYN" with every count and amount 0 and no optional block.
CurrencyCounters default_currency_counters();

struct ReportDoc {
  uint32_t tax_number = 0;
  uint32_t device_id = 0;
  DocDateTime opened_at;  // local time
  DocDateTime closed_at;  // local time
  uint16_t shift_number = 0;
  uint16_t sales_count = 0;  // in all currencies
  uint32_t first_sale = 0;
  uint32_t last_sale = 0;
  std::vector<CurrencyCounters> currencies;  // at most 255
  friend bool operator==(const ReportDoc&, const ReportDoc&) = default;
};

template <>
struct Layout<ReportDoc> {
  static constexpr DocType type_id = DocType::Report;
  static constexpr std::string_view name = "ReportDoc";
  static constexpr auto fields = std::make_tuple(
      field<Uint<32>>(&ReportDoc::tax_number), field<Uint<32>>(&ReportDoc::device_id),
      field<DateTimeField>(&ReportDoc::opened_at), field<DateTimeField>(&ReportDoc::closed_at),
      field<Uint<16>>(&ReportDoc::shift_number), field<Uint<16>>(&ReportDoc::sales_count),
      field<Uint<32>>(&ReportDoc::first_sale), field<Uint<32>>(&ReportDoc::last_sale),
      field<CountedList<8>>(&ReportDoc::currencies));
  static size_t size_hint(const ReportDoc& d) { return 34 + 169 * d.currencies.size(); }
};

// The named writers and readers of the report's composite fields.
[[nodiscard]] inline Status<CodecError> count16_amount_write(BitWriter& w,
                                                             const CountedAmount16& v) {
  return record_write(w, v);
}
[[nodiscard]] inline Result<CountedAmount16, CodecError> count16_amount_read(BitReader& r) {
  return record_read<CountedAmount16>(r);
}
[[nodiscard]] inline Status<CodecError> count24_amount_write(BitWriter& w,
                                                             const CountedAmount24& v) {
  return record_write(w, v);
}
[[nodiscard]] inline Result<CountedAmount24, CodecError> count24_amount_read(BitReader& r) {
  return record_read<CountedAmount24>(r);
}
[[nodiscard]] inline Status<CodecError> optional_blocks_write(BitWriter& w,
                                                              const OptionalCounterBlocks& v) {
  return record_write(w, v);
}
[[nodiscard]] inline Result<OptionalCounterBlocks, CodecError> optional_blocks_read(
    BitReader& r) {
  return record_read<OptionalCounterBlocks>(r);
}

}  // namespace qel::converter
