// The error value of every operation and its catalogue of keys and Russian
// messages, with the encoded error reply the host receives with status 1.
//
// Each category is declared once below: a list of (kind, key, message) rows
// from which both the kind enumeration and the catalogue table are built, so
// the two cannot drift apart. Every error type of a lower layer converts to
// CoreError through its `to_core_error` overload (found by argument-dependent
// lookup), so QEL_TRY carries it into a Result<T, CoreError> unchanged.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "common/owned_bytes.hpp"
#include "messages/schema.hpp"

namespace qel::messages {

enum class ErrorCategory : uint8_t { Receipt = 0, Attrs = 1, Input = 2, Shift = 3 };

// The rows of each category in the order of their kind numbers, from 0.
#define QEL_RECEIPT_ERRORS(X) \
  X(HeaderCashierLength, "qel.core.receipt.header.cashier.length", "Превышена длина имени кассира") \
  X(ShiftClosed, "qel.core.receipt.shift.closed", "Смена закрыта") \
  X(Shift24h, "qel.core.receipt.shift.24h", "Смена открыта более 24ч. Требуется закрытие смены") \
  X(SystemTime, "qel.core.receipt.system.time", "Неверное время системы") \
  X(HeaderMissing, "qel.core.receipt.header.missing", "Отсутствует заголовок") \
  X(HeaderDatetime, "qel.core.receipt.header.datetime", "Отсутствует дата и время") \
  X(Encoding, "qel.core.receipt.encoding", "Ошибка формирования бинарного док-та") \
  X(CashIn, "qel.core.receipt.cash.in", "Недостаточно наличных в кассе") \
  X(WithdrawAll, "qel.core.receipt.withdraw.all", "Требуется полное изъятие наличных") \
  X(SumOverflow, "qel.core.receipt.sum.overflow", "Значение превышает максимальное значение") \
  X(ClientWithdrawMax, "qel.core.receipt.client.withdraw.max", "Превышено максимальное значение выдачи наличных") \
  X(Currency, "qel.core.receipt.currency", "Валюта не поддерживается") \
  X(PaymentsCashMultiple, "qel.core.receipt.payments.cash.multiple", "Оплата наличными может быть только одна") \
  X(ThirdPartyTaxNumber, "qel.core.receipt.third-party.tax-number", "Неверный формат УНП третьего лица") \
  X(ItemsEmpty, "qel.core.receipt.items.empty", "Отсутствуют товары в чеке") \
  X(ItemsQuantityOverflow, "qel.core.receipt.items.quantity.overflow", "Превышено максимальное значение количества") \
  X(ItemsQuantityZero, "qel.core.receipt.items.quantity.zero", "Количество товара не может быть равно нулю") \
  X(StringCharacter, "qel.core.receipt.string.character", "Недопустимый символ в строке") \
  X(ItemsArithmeticOverflow, "qel.core.receipt.items.arithmetic.overflow", "Выход за границы значений при вычислении суммы товара/товаров") \
  X(PaymentsArithmeticOverflow, "qel.core.receipt.payments.arithmetic.overflow", "Выход за границы значений при вычислении сумм платежей") \
  X(PaymentCurrencyNotSupported, "qel.core.receipt.payment.currency.not-supported", "Указание валюты средства платежа не поддерживается в данном режиме") \
  X(PaymentChangeNotSupported, "qel.core.receipt.payment.change.not-supported", "Указание сдачи не поддерживается в данном режиме") \
  X(RefundChange, "qel.core.receipt.refund.change", "Невозможно дать сдачу у док-та возврата") \
  X(PaymentsCashlessOverflow, "qel.core.receipt.payments.cashless.overflow", "Слишком большая сумма оплаты безналичными средствами платежа") \
  X(RollbackInvalidTarget, "qel.core.receipt.rollback.invalid-target", "Ошибка обработки документа продажи для аннулирования") \
  X(RollbackTargetSign, "qel.core.receipt.rollback.target.sign", "Неверные данные док-та продажи") \
  X(ItemQuantityMarking, "qel.core.receipt.item.quantity.marking", "Кол-во маркированного товара должно быть равно 1") \
  X(PaymentsTypeUnknown, "qel.core.receipt.payments.type.unknown", "Неизвестный тип платежа") \
  X(ItemsNameEmpty, "qel.core.receipt.items.name.empty", "Пустое наименование тов. позиции") \
  X(ItemCodeMultipleAssignments, "qel.core.receipt.item.code.multiple-assignments", "Передано несколько сканов") \
  X(ItemCodeChars, "qel.core.receipt.item.code.chars", "Неподдерживаемые символы в коде тов. позиции") \
  X(ItemCodeLen, "qel.core.receipt.item.code.len", "Ошибка проверки длины кода тов. позиции") \
  X(ItemMarkingCodesCount, "qel.core.receipt.item.marking.codes.count", "Слишком много кодов маркировки") \
  X(ItemMarkingCodeLength, "qel.core.receipt.item.marking.code.length", "Превышена длина кода маркировки") \
  X(ItemMarkingGtinMissing, "qel.core.receipt.item.marking.gtin.missing", "Отсутствует GTIN у маркированного товара") \
  X(PaymentsNotPayed, "qel.core.receipt.payments.not-payed", "Сумма по чеку не погашена средствами платежа") \
  X(ItemsTaxrateUnknown, "qel.core.receipt.items.taxrate.unknown", "Неверная ставка НДС")

#define QEL_ATTRS_ERRORS(X) \
  X(CashInNeg, "qel.core.attrs.cash-in.neg", "Получена отрицательная сумма наличных в кассе") \
  X(Sum, "qel.core.attrs.sum", "Переполнение счётчиков") \
  X(Quantity, "qel.core.attrs.quantity", "Переполнение счётчиков") \
  X(Count, "qel.core.attrs.count", "Переполнение счётчиков")

#define QEL_SHIFT_ERRORS(X) \
  X(CashIn, "qel.core.shift.cash-in", "В кассе присутствуют наличные. Требуется изьятие") \
  X(Closed, "qel.core.shift.closed", "Смена уже закрыта") \
  X(Malformed, "qel.core.shift.malformed", "Не передана дата закрытия смены") \
  X(Bin, "qel.core.shift.bin", "Внутренняя ошибка")

#define QEL_ERROR_KIND_(name, key, message) name,
enum class ReceiptErrorKind : uint8_t { QEL_RECEIPT_ERRORS(QEL_ERROR_KIND_) };
enum class AttrsErrorKind : uint8_t { QEL_ATTRS_ERRORS(QEL_ERROR_KIND_) };
enum class ShiftErrorKind : uint8_t { QEL_SHIFT_ERRORS(QEL_ERROR_KIND_) };
#undef QEL_ERROR_KIND_

struct CoreError;

// The one conversion of each error type into CoreError. A lower layer that
// has an error type of its own declares its overload beside the type.
constexpr CoreError to_core_error(ReceiptErrorKind k);
constexpr CoreError to_core_error(AttrsErrorKind k);
constexpr CoreError to_core_error(ShiftErrorKind k);

// An error type with a `to_core_error` overload.
template <class E>
concept ToCoreError = requires(E e) {
  { to_core_error(e) } -> std::same_as<CoreError>;
};

// A category and a kind within it; the kind of the input category is never read.
struct CoreError {
  ErrorCategory category;
  uint8_t kind;

  constexpr CoreError(ErrorCategory c, uint8_t k) : category(c), kind(k) {}
  // Any error type with a `to_core_error` overload converts implicitly.
  template <class E>
    requires(!std::same_as<E, CoreError> && ToCoreError<E>)
  constexpr CoreError(E e) : CoreError(to_core_error(e)) {}

  static constexpr CoreError receipt(ReceiptErrorKind k) { return k; }
  static constexpr CoreError attrs(AttrsErrorKind k) { return k; }
  static constexpr CoreError shift(ShiftErrorKind k) { return k; }
  static constexpr CoreError input() { return {ErrorCategory::Input, 0}; }

  friend bool operator==(const CoreError&, const CoreError&) = default;
};

constexpr CoreError to_core_error(ReceiptErrorKind k) {
  return {ErrorCategory::Receipt, static_cast<uint8_t>(k)};
}
constexpr CoreError to_core_error(AttrsErrorKind k) {
  return {ErrorCategory::Attrs, static_cast<uint8_t>(k)};
}
constexpr CoreError to_core_error(ShiftErrorKind k) {
  return {ErrorCategory::Shift, static_cast<uint8_t>(k)};
}

// The reply the host receives with status 1: the catalogue entry of the
// error. The catalogue entry (ErrorInfo) is this message itself.
struct ErrorReply {
  Text key;
  Text message;
  friend bool operator==(const ErrorReply&, const ErrorReply&) = default;
};
using ErrorInfo = ErrorReply;

template <>
struct Schema<ErrorReply> {
  static constexpr std::string_view name = "ErrorReply";
  static constexpr auto fields = std::make_tuple(field<1>("key", &ErrorReply::key),
                                                 field<2>("message", &ErrorReply::message));
};

// The key and message of `error`, whose kind is one its category lists: views
// of the catalogue, which lives as long as the program.
ErrorInfo describe_error(CoreError error);

// The encoded ErrorReply, exactly as long as its content.
OwnedBytes encode_error_reply(const ErrorInfo& info);

}  // namespace qel::messages
