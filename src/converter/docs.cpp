#include "converter/docs.hpp"

#include <string>
#include <type_traits>

namespace qel::converter {

namespace {

constexpr size_t kCashZeroFill = 12;

template <class Doc>
constexpr DocType type_of() {
  if constexpr (std::is_same_v<Doc, SaleDoc>) return DocType::Sale;
  else if constexpr (std::is_same_v<Doc, DepositDoc>) return DocType::Deposit;
  else if constexpr (std::is_same_v<Doc, WithdrawDoc>) return DocType::Withdraw;
  else if constexpr (std::is_same_v<Doc, CardHolderWithdrawDoc>) return DocType::CardHolderWithdraw;
  else if constexpr (std::is_same_v<Doc, RefundDoc>) return DocType::Refund;
  else if constexpr (std::is_same_v<Doc, RollbackDoc>) return DocType::Rollback;
  else {
    static_assert(std::is_same_v<Doc, ReportDoc>);
    return DocType::Report;
  }
}

// The sign constant of the sum of each cash kind.
template <class Doc>
constexpr bool kCashSumSign = std::is_same_v<Doc, CardHolderWithdrawDoc>;

template <class Doc>
constexpr bool kIsCash = std::is_same_v<Doc, DepositDoc> || std::is_same_v<Doc, WithdrawDoc> ||
                         std::is_same_v<Doc, CardHolderWithdrawDoc>;

CodecError not_supported(DocType type) {
  const char* name = "";
  switch (type) {
    case DocType::Sale: name = "SaleDoc"; break;
    case DocType::Refund: name = "RefundDoc"; break;
    case DocType::Rollback: name = "RollbackDoc"; break;
    case DocType::Report: name = "ReportDoc"; break;
    default: break;
  }
  return CodecError::parse(std::string("Document kind ") + name + " (type id " +
                           std::to_string(static_cast<unsigned>(type)) +
                           ") is not supported yet");
}

template <class Doc>
Status<CodecError> cash_body_write(BitWriter& w, const Doc& doc) {
  QEL_TRY(header_write(w, doc.header));
  QEL_TRY(amount_write(w, doc.sum, kCashSumSign<Doc>));
  w.write_zero_bytes(kCashZeroFill);
  return ok_unit;
}

template <class Doc>
Result<QelDocument, CodecError> cash_body_read(BitReader& r) {
  Doc doc;
  QEL_TRY_ASSIGN(doc.header, header_read(r));
  QEL_TRY_ASSIGN(doc.sum, amount_read(r));
  QEL_TRY(r.skip_bytes(kCashZeroFill, kCashZeroFill * 8));
  return QelDocument{std::move(doc)};
}

}  // namespace

DocType doc_type(const QelDocument& doc) {
  return std::visit([](const auto& d) { return type_of<std::decay_t<decltype(d)>>(); }, doc);
}

Result<std::vector<uint8_t>, CodecError> to_bytes(const QelDocument& doc) {
  return std::visit(
      [](const auto& d) -> Result<std::vector<uint8_t>, CodecError> {
        using Doc = std::decay_t<decltype(d)>;
        if constexpr (kIsCash<Doc>) {
          BitWriter w(kCashDocBytes);
          w.write_u8(static_cast<uint8_t>(type_of<Doc>()));
          QEL_TRY(cash_body_write(w, d));
          return std::move(w).take_bytes();
        } else {
          return Err{not_supported(type_of<Doc>())};
        }
      },
      doc);
}

namespace {

Result<QelDocument, CodecError> body_read(uint8_t id, BitReader& r) {
  switch (id) {
    case static_cast<uint8_t>(DocType::Deposit): return cash_body_read<DepositDoc>(r);
    case static_cast<uint8_t>(DocType::Withdraw): return cash_body_read<WithdrawDoc>(r);
    case static_cast<uint8_t>(DocType::CardHolderWithdraw):
      return cash_body_read<CardHolderWithdrawDoc>(r);
    case static_cast<uint8_t>(DocType::Sale):
    case static_cast<uint8_t>(DocType::Refund):
    case static_cast<uint8_t>(DocType::Rollback):
    case static_cast<uint8_t>(DocType::Report):
      return Err{not_supported(static_cast<DocType>(id))};
    default:
      return Err{CodecError::parse("Could not match enum variant id = " + std::to_string(id) +
                                   " on enum `QelDocument`")};
  }
}

}  // namespace

Result<QelDocument, CodecError> from_bytes(std::span<const uint8_t> bytes) {
  BitReader r(bytes);
  QEL_TRY_ASSIGN(const uint8_t id, r.read_u8());
  QEL_TRY_ASSIGN(QelDocument doc, body_read(id, r));
  if (r.remaining_bits() != 0) return Err{CodecError::parse("Too much data")};
  return doc;
}

}  // namespace qel::converter
