#include "messages/errors.hpp"

#include <iterator>
#include <string_view>

#include "messages/wire.hpp"

namespace qel::messages {
namespace {

struct Entry {
  std::string_view key;
  std::string_view message;
};

constexpr Entry kReceipt[] = {
    {"qel.core.receipt.header.cashier.length", "Превышена длина имени кассира"},
    {"qel.core.receipt.shift.closed", "Смена закрыта"},
    {"qel.core.receipt.shift.24h", "Смена открыта более 24ч. Требуется закрытие смены"},
    {"qel.core.receipt.system.time", "Неверное время системы"},
    {"qel.core.receipt.header.missing", "Отсутствует заголовок"},
    {"qel.core.receipt.header.datetime", "Отсутствует дата и время"},
    {"qel.core.receipt.encoding", "Ошибка формирования бинарного док-та"},
    {"qel.core.receipt.cash.in", "Недостаточно наличных в кассе"},
    {"qel.core.receipt.withdraw.all", "Требуется полное изъятие наличных"},
    {"qel.core.receipt.sum.overflow", "Значение превышает максимальное значение"},
    {"qel.core.receipt.client.withdraw.max", "Превышено максимальное значение выдачи наличных"},
    {"qel.core.receipt.currency", "Валюта не поддерживается"},
    {"qel.core.receipt.payments.cash.multiple", "Оплата наличными может быть только одна"},
    {"qel.core.receipt.third-party.tax-number", "Неверный формат УНП третьего лица"},
    {"qel.core.receipt.items.empty", "Отсутствуют товары в чеке"},
    {"qel.core.receipt.items.quantity.overflow", "Превышено максимальное значение количества"},
    {"qel.core.receipt.items.quantity.zero", "Количество товара не может быть равно нулю"},
    {"qel.core.receipt.string.character", "Недопустимый символ в строке"},
    {"qel.core.receipt.items.arithmetic.overflow", "Выход за границы значений при вычислении суммы товара/товаров"},
    {"qel.core.receipt.payments.arithmetic.overflow", "Выход за границы значений при вычислении сумм платежей"},
    {"qel.core.receipt.payment.currency.not-supported", "Указание валюты средства платежа не поддерживается в данном режиме"},
    {"qel.core.receipt.payment.change.not-supported", "Указание сдачи не поддерживается в данном режиме"},
    {"qel.core.receipt.refund.change", "Невозможно дать сдачу у док-та возврата"},
    {"qel.core.receipt.payments.cashless.overflow", "Слишком большая сумма оплаты безналичными средствами платежа"},
    {"qel.core.receipt.rollback.invalid-target", "Ошибка обработки документа продажи для аннулирования"},
    {"qel.core.receipt.rollback.target.sign", "Неверные данные док-та продажи"},
    {"qel.core.receipt.item.quantity.marking", "Кол-во маркированного товара должно быть равно 1"},
    {"qel.core.receipt.payments.type.unknown", "Неизвестный тип платежа"},
    {"qel.core.receipt.items.name.empty", "Пустое наименование тов. позиции"},
    {"qel.core.receipt.item.code.multiple-assignments", "Передано несколько сканов"},
    {"qel.core.receipt.item.code.chars", "Неподдерживаемые символы в коде тов. позиции"},
    {"qel.core.receipt.item.code.len", "Ошибка проверки длины кода тов. позиции"},
    {"qel.core.receipt.item.marking.codes.count", "Слишком много кодов маркировки"},
    {"qel.core.receipt.item.marking.code.length", "Превышена длина кода маркировки"},
    {"qel.core.receipt.item.marking.gtin.missing", "Отсутствует GTIN у маркированного товара"},
    {"qel.core.receipt.payments.not-payed", "Сумма по чеку не погашена средствами платежа"},
    {"qel.core.receipt.items.taxrate.unknown", "Неверная ставка НДС"},
};

constexpr Entry kAttrs[] = {
    {"qel.core.attrs.cash-in.neg", "Получена отрицательная сумма наличных в кассе"},
    {"qel.core.attrs.sum", "Переполнение счётчиков"},
    {"qel.core.attrs.quantity", "Переполнение счётчиков"},
    {"qel.core.attrs.count", "Переполнение счётчиков"},
};

constexpr Entry kShift[] = {
    {"qel.core.shift.cash-in", "В кассе присутствуют наличные. Требуется изьятие"},
    {"qel.core.shift.closed", "Смена уже закрыта"},
    {"qel.core.shift.malformed", "Не передана дата закрытия смены"},
    {"qel.core.shift.bin", "Внутренняя ошибка"},
};

constexpr Entry kInput = {"qel.core.input.malformed", "Ошибка входных данных"};

const Entry& entry_of(CoreError e) {
  // Every kind that reaches here is one the catalogue lists; an out-of-range
  // kind falls back to the input entry rather than reading past a table.
  switch (e.category) {
    case ErrorCategory::Receipt:
      if (e.kind < std::size(kReceipt)) return kReceipt[e.kind];
      break;
    case ErrorCategory::Attrs:
      if (e.kind < std::size(kAttrs)) return kAttrs[e.kind];
      break;
    case ErrorCategory::Shift:
      if (e.kind < std::size(kShift)) return kShift[e.kind];
      break;
    case ErrorCategory::Input:
      break;
  }
  return kInput;
}

}  // namespace

ErrorInfo describe_error(CoreError error) {
  const Entry& e = entry_of(error);
  return ErrorInfo{std::string(e.key), std::string(e.message)};
}

OwnedBytes encode_error_reply(const ErrorInfo& info) {
  size_t size = 0;
  for (const std::string* s : {&info.key, &info.message})
    if (!s->empty()) size += 1 + varint_len(s->size()) + s->size();
  OwnedBytes out(size);
  Writer w(out.data(), out.size());
  if (!info.key.empty()) {
    w.put_byte(0x0A);
    w.put_varint(info.key.size());
    w.put_bytes(info.key.data(), info.key.size());
  }
  if (!info.message.empty()) {
    w.put_byte(0x12);
    w.put_varint(info.message.size());
    w.put_bytes(info.message.data(), info.message.size());
  }
  return out;
}

}  // namespace qel::messages
