// The receipt documents: the sale (type id 10), the refund (13) and the
// rollback of a sale (14). Each opens with the header and holds a list of
// item records: the sale's counted in 16 bits, the refund's and the
// rollback's ending where their fixed-size trailers begin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/doc_type.hpp"
#include "converter/header.hpp"

namespace qel::converter {

// Four amounts, all with sign 0, that end the sale and the refund; each
// operation says which total stands in which.
struct FourAmounts {
  DocAmount amount1;
  DocAmount amount2;
  DocAmount amount3;
  DocAmount amount4;
  friend bool operator==(const FourAmounts&, const FourAmounts&) = default;
};

template <>
struct Layout<FourAmounts> {
  static constexpr auto fields = std::make_tuple(
      field<Amount<false>>(&FourAmounts::amount1), field<Amount<false>>(&FourAmounts::amount2),
      field<Amount<false>>(&FourAmounts::amount3), field<Amount<false>>(&FourAmounts::amount4));
};

inline constexpr size_t kFourAmountsBytes = 24;

[[nodiscard]] inline Status<CodecError> four_amounts_write(BitWriter& w, const FourAmounts& v) {
  return record_write(w, v);
}
[[nodiscard]] inline Result<FourAmounts, CodecError> four_amounts_read(BitReader& r) {
  return record_read<FourAmounts>(r);
}

// A line of the sale: 80 bytes with a code without texts.
struct SaleDocItem {
  uint8_t section = 0;  // 0 for none
  DocItemCode code;
  Text name;
  uint32_t quantity = 0;  // thousandths, at most 24 bits
  DocAmount sum;          // before the item's discount and markup
  DocAmount discount;     // written with the sign flag set
  DocAmount markup;
  friend bool operator==(const SaleDocItem&, const SaleDocItem&) = default;
};

template <>
struct Layout<SaleDocItem> {
  static constexpr auto fields = std::make_tuple(
      field<Uint<8>>(&SaleDocItem::section), field<ItemCodeField>(&SaleDocItem::code),
      field<Windows1251Text<kItemNameWidth>>(&SaleDocItem::name),
      field<Uint<24>>(&SaleDocItem::quantity), field<Amount<false>>(&SaleDocItem::sum),
      field<Amount<true>>(&SaleDocItem::discount), field<Amount<false>>(&SaleDocItem::markup));
};

struct SaleDoc {
  DocHeader header;
  std::vector<SaleDocItem> items;  // at most 65,535
  std::optional<uint32_t> tp_tax_number;  // written as 0 when absent; 0 reads as absent
  DocAmount items_total;
  DocAmount discount;  // written with the sign flag set
  DocAmount markup;
  FourAmounts totals;  // total, card and other cashless, cash, other cashless
  friend bool operator==(const SaleDoc&, const SaleDoc&) = default;
};

template <>
struct Layout<SaleDoc> {
  static constexpr DocType type_id = DocType::Sale;
  static constexpr std::string_view name = "SaleDoc";
  static constexpr auto fields = std::make_tuple(
      field<Nested>(&SaleDoc::header), field<CountedList<16>>(&SaleDoc::items),
      field<ZeroWhenAbsent<Uint<32>>>(&SaleDoc::tp_tax_number),
      field<Amount<false>>(&SaleDoc::items_total), field<Amount<true>>(&SaleDoc::discount),
      field<Amount<false>>(&SaleDoc::markup), field<Nested>(&SaleDoc::totals), ZeroFill<30>{});
  static size_t size_hint(const SaleDoc& d) { return 150 + 80 * d.items.size(); }
};

// A line of the refund: 68 bytes with a code without texts.
struct RefundDocItem {
  uint8_t section = 0;  // 0 for none
  DocItemCode code;
  Text name;
  uint32_t quantity = 0;  // thousandths, at most 24 bits
  DocAmount sum;          // after the item's discount and markup
  friend bool operator==(const RefundDocItem&, const RefundDocItem&) = default;
};

template <>
struct Layout<RefundDocItem> {
  static constexpr auto fields = std::make_tuple(
      field<Uint<8>>(&RefundDocItem::section), field<ItemCodeField>(&RefundDocItem::code),
      field<Windows1251Text<kItemNameWidth>>(&RefundDocItem::name),
      field<Uint<24>>(&RefundDocItem::quantity), field<Amount<false>>(&RefundDocItem::sum));
};

struct RefundDoc {
  DocHeader header;
  std::vector<RefundDocItem> items;  // no count: the list ends 24 bytes before the end
  FourAmounts totals;  // total, cash, card and other cashless, other cashless
  friend bool operator==(const RefundDoc&, const RefundDoc&) = default;
};

template <>
struct Layout<RefundDoc> {
  static constexpr DocType type_id = DocType::Refund;
  static constexpr std::string_view name = "RefundDoc";
  static constexpr auto fields = std::make_tuple(
      field<Nested>(&RefundDoc::header),
      field<ListBeforeTrailer<kFourAmountsBytes>>(&RefundDoc::items),
      field<Nested>(&RefundDoc::totals));
  static size_t size_hint(const RefundDoc& d) { return 62 + 68 * d.items.size(); }
};

// A line of the rollback: 51, 115, 307 or 371 bytes. The presence byte that
// opens it is derived from the two texts and not held.
struct RollbackDocItem {
  std::optional<Text> text256;
  std::optional<Text> text64;
  Text name;
  friend bool operator==(const RollbackDocItem&, const RollbackDocItem&) = default;
};

template <>
struct Layout<RollbackDocItem> {
  // A presence byte of 4 to 255 announces no text and is not refused.
  static constexpr auto fields = std::make_tuple(
      PresenceByte<&RollbackDocItem::text256, &RollbackDocItem::text64,
                   UnknownPresence::SelectsNothing>{},
      field<IfPresent<Utf8Text<kText256Width>>>(&RollbackDocItem::text256),
      field<IfPresent<Utf8Text<kText64Width>>>(&RollbackDocItem::text64),
      field<Windows1251Text<kItemNameWidth>>(&RollbackDocItem::name));
};

// The rollback's trailer: the sum and the zero fill.
inline constexpr size_t kRollbackTrailerBytes = 18;

struct RollbackDoc {
  DocHeader header;
  uint32_t target_number = 0;  // the document number of the annulled sale
  std::vector<RollbackDocItem> items;  // no count: the list ends 18 bytes before the end
  DocAmount sum;
  friend bool operator==(const RollbackDoc&, const RollbackDoc&) = default;
};

template <>
struct Layout<RollbackDoc> {
  static constexpr DocType type_id = DocType::Rollback;
  static constexpr std::string_view name = "RollbackDoc";
  static constexpr auto fields = std::make_tuple(
      field<Nested>(&RollbackDoc::header), field<Uint<32>>(&RollbackDoc::target_number),
      field<ListBeforeTrailer<kRollbackTrailerBytes>>(&RollbackDoc::items),
      field<Amount<false>>(&RollbackDoc::sum), ZeroFill<12>{});
  static size_t size_hint(const RollbackDoc& d) { return 60 + 51 * d.items.size(); }
};

}  // namespace qel::converter
