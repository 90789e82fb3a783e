/*
 * Pins which key and text an error's category and kind number lead to, and the bytes of the reply
 * built from them. A CoreError goes through describe_error to an ErrorInfo, and encode_error_reply
 * turns that into a message with the key at field 1 and the text at field 2. A table of lengths
 * drives the broad check, while later tests compare one reply byte for byte and search chosen
 * texts for their exact spelling. The last test covers the step before, where a kind of one
 * category becomes a CoreError.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/result.hpp"
#include "messages/errors.hpp"

namespace qel::messages {
namespace {

// One expected entry. The category and kind together select the error, since kind numbers start
// again from 0 in each category.
struct CatalogueRow {
  ErrorCategory category;
  // Held as a plain number, not an enumerator, so reordering an enum cannot silently move the
  // expected values along with it.
  uint8_t kind;
  const char* key;
  // Length in UTF-8 bytes, not characters: a Cyrillic letter counts twice, so 22 letters and 3
  // spaces make the 47 of the empty-items text.
  size_t message_bytes;
};

// Keys and UTF-8 lengths of every message, as the interface fixes them.
const CatalogueRow kRows[] = {
    {ErrorCategory::Receipt, 0, "qel.core.receipt.header.cashier.length", 55},
    {ErrorCategory::Receipt, 1, "qel.core.receipt.shift.closed", 25},
    {ErrorCategory::Receipt, 2, "qel.core.receipt.shift.24h", 89},
    {ErrorCategory::Receipt, 3, "qel.core.receipt.system.time", 42},
    {ErrorCategory::Receipt, 4, "qel.core.receipt.header.missing", 41},
    {ErrorCategory::Receipt, 5, "qel.core.receipt.header.datetime", 45},
    {ErrorCategory::Receipt, 6, "qel.core.receipt.encoding", 68},
    {ErrorCategory::Receipt, 7, "qel.core.receipt.cash.in", 55},
    {ErrorCategory::Receipt, 8, "qel.core.receipt.withdraw.all", 63},
    {ErrorCategory::Receipt, 9, "qel.core.receipt.sum.overflow", 77},
    {ErrorCategory::Receipt, 10, "qel.core.receipt.client.withdraw.max", 90},
    {ErrorCategory::Receipt, 11, "qel.core.receipt.currency", 46},
    {ErrorCategory::Receipt, 12, "qel.core.receipt.payments.cash.multiple", 73},
    {ErrorCategory::Receipt, 13, "qel.core.receipt.third-party.tax-number", 62},
    {ErrorCategory::Receipt, 14, "qel.core.receipt.items.empty", 47},
    {ErrorCategory::Receipt, 15, "qel.core.receipt.items.quantity.overflow", 81},
    {ErrorCategory::Receipt, 16, "qel.core.receipt.items.quantity.zero", 78},
    {ErrorCategory::Receipt, 17, "qel.core.receipt.string.character", 53},
    {ErrorCategory::Receipt, 18, "qel.core.receipt.items.arithmetic.overflow", 114},
    {ErrorCategory::Receipt, 19, "qel.core.receipt.payments.arithmetic.overflow", 101},
    {ErrorCategory::Receipt, 20, "qel.core.receipt.payment.currency.not-supported", 124},
    {ErrorCategory::Receipt, 21, "qel.core.receipt.payment.change.not-supported", 90},
    {ErrorCategory::Receipt, 22, "qel.core.receipt.refund.change", 72},
    {ErrorCategory::Receipt, 23, "qel.core.receipt.payments.cashless.overflow", 114},
    {ErrorCategory::Receipt, 24, "qel.core.receipt.rollback.invalid-target", 99},
    {ErrorCategory::Receipt, 25, "qel.core.receipt.rollback.target.sign", 56},
    {ErrorCategory::Receipt, 26, "qel.core.receipt.item.quantity.marking", 88},
    {ErrorCategory::Receipt, 27, "qel.core.receipt.payments.type.unknown", 44},
    {ErrorCategory::Receipt, 28, "qel.core.receipt.items.name.empty", 60},
    {ErrorCategory::Receipt, 29, "qel.core.receipt.item.code.multiple-assignments", 48},
    {ErrorCategory::Receipt, 30, "qel.core.receipt.item.code.chars", 82},
    {ErrorCategory::Receipt, 31, "qel.core.receipt.item.code.len", 72},
    {ErrorCategory::Receipt, 32, "qel.core.receipt.item.marking.codes.count", 57},
    {ErrorCategory::Receipt, 33, "qel.core.receipt.item.marking.code.length", 59},
    {ErrorCategory::Receipt, 34, "qel.core.receipt.item.marking.gtin.missing", 72},
    {ErrorCategory::Receipt, 35, "qel.core.receipt.payments.not-payed", 82},
    {ErrorCategory::Receipt, 36, "qel.core.receipt.items.taxrate.unknown", 36},
    {ErrorCategory::Attrs, 0, "qel.core.attrs.cash-in.neg", 85},
    {ErrorCategory::Attrs, 1, "qel.core.attrs.sum", 43},
    {ErrorCategory::Attrs, 2, "qel.core.attrs.quantity", 43},
    {ErrorCategory::Attrs, 3, "qel.core.attrs.count", 43},
    {ErrorCategory::Input, 0, "qel.core.input.malformed", 40},
    {ErrorCategory::Shift, 0, "qel.core.shift.cash-in", 90},
    {ErrorCategory::Shift, 1, "qel.core.shift.closed", 32},
    {ErrorCategory::Shift, 2, "qel.core.shift.malformed", 58},
    {ErrorCategory::Shift, 3, "qel.core.shift.bin", 33},
};

TEST(ErrorCatalogue, EveryEntryHasItsKeyAndMessageLength) {
  for (const auto& row : kRows) {
    // The row's raw numbers are used to build the error directly, so this lookup does not depend
    // on the names of the kinds.
    const ErrorInfo info = describe_error({row.category, row.kind});
    EXPECT_EQ(info.key, row.key);
    EXPECT_EQ(info.message.size(), row.message_bytes) << row.key;
    const auto reply = encode_error_reply(info);
    // The 4 is a tag byte and a length byte for each of the two strings. One length byte is enough
    // up to 127, and the longest text in the table has 124 bytes; a text of 128 bytes or more
    // would need a second one and break this sum.
    EXPECT_EQ(reply.size(), info.key.size() + info.message.size() + 4) << row.key;
  }
}

TEST(ErrorCatalogue, ItemsEmptyReplyIsExact) {
  const auto owned = encode_error_reply(describe_error(CoreError::receipt(ReceiptErrorKind::ItemsEmpty)));
  const auto reply = owned.bytes();
  // 2 + 28 for the key and 2 + 47 for the text give 79. The assertion stops the test before the
  // fixed offsets below could read past a shorter reply.
  ASSERT_EQ(reply.size(), 79u);
  EXPECT_EQ(reply[0], 0x0A);
  // 0x1C is 28, the key's length, so the key fills offsets 2 to 29 and the second tag stands at
  // 30.
  EXPECT_EQ(reply[1], 0x1C);
  EXPECT_EQ(std::string(reply.begin() + 2, reply.begin() + 30), "qel.core.receipt.items.empty");
  EXPECT_EQ(reply[30], 0x12);
  // 0x2F is 47, the text's length in bytes; the text runs from offset 32 to the end.
  EXPECT_EQ(reply[31], 0x2F);
  EXPECT_EQ(std::string(reply.begin() + 32, reply.end()), "Отсутствуют товары в чеке");
}

TEST(ErrorCatalogue, InputIgnoresItsKind) {
  const auto a = encode_error_reply(describe_error({ErrorCategory::Input, 0}));
  // 255 lies outside the numbered rows of the table, yet it must yield the same reply as kind 0
  // and not fail or select another entry.
  const auto b = encode_error_reply(describe_error({ErrorCategory::Input, 255}));
  EXPECT_TRUE(std::ranges::equal(a.bytes(), b.bytes()));
  EXPECT_EQ(describe_error({ErrorCategory::Input, 255}).key, "qel.core.input.malformed");
}

TEST(ErrorCatalogue, LookAlikeTexts) {
  const auto longest = encode_error_reply(
      describe_error(CoreError::receipt(ReceiptErrorKind::PaymentCurrencyNotSupported)));
  // 47 bytes of key, 124 of text and 4 of framing. Both lengths still fit one byte each.
  EXPECT_EQ(longest.size(), 175u);
  // Soft sign in the shift entry, hard sign in the receipt entry.
  EXPECT_NE(describe_error(CoreError::shift(ShiftErrorKind::CashIn)).message.view().find("изьятие"),
            std::string::npos);
  EXPECT_NE(describe_error(CoreError::receipt(ReceiptErrorKind::WithdrawAll)).message.view().find("изъятие"),
            std::string::npos);
  const auto sum = describe_error(CoreError::attrs(AttrsErrorKind::Sum));
  const auto count = describe_error(CoreError::attrs(AttrsErrorKind::Count));
  // Two attribute errors share one text, so a receiver can tell them apart by the key but not by
  // the message.
  EXPECT_EQ(sum.message, count.message);
  EXPECT_NE(sum.key, count.key);
  // The word must be spelled with ё; a plain е in its place has other bytes and would not be
  // found.
  EXPECT_NE(sum.message.view().find("счётчиков"), std::string::npos);
  EXPECT_NE(describe_error(CoreError::receipt(ReceiptErrorKind::ItemMarkingGtinMissing)).message.view().find("GTIN"),
            std::string::npos);
  // Both entries concern a closed shift but keep separate texts, 25 and 32 bytes long in the
  // table, so they must not be merged.
  EXPECT_NE(describe_error(CoreError::receipt(ReceiptErrorKind::ShiftClosed)).message,
            describe_error(CoreError::shift(ShiftErrorKind::Closed)).message);
}

// The kinds of every category convert to CoreError where a Result of it is
// returned, keeping their category and number.
TEST(ErrorCatalogue, KindsConvertIntoCoreError) {
  const auto carry = [](auto kind) -> Result<Unit, CoreError> {
    // The inner status fails with the bare kind, and QEL_TRY has to return it from a function
    // whose error type is CoreError. That return is where the conversion happens; the success line
    // after it is not reached for these inputs.
    QEL_TRY((Status<decltype(kind)>(Err{kind})));
    return ok_unit;
  };
  // The same number 3 is used for two categories here, which shows that the category comes from
  // the enum's type and not from the value.
  EXPECT_EQ(carry(AttrsErrorKind::Count).error(), (CoreError{ErrorCategory::Attrs, 3}));
  EXPECT_EQ(carry(ShiftErrorKind::Bin).error(), (CoreError{ErrorCategory::Shift, 3}));
  EXPECT_EQ(carry(ReceiptErrorKind::ItemsTaxrateUnknown).error(),
            (CoreError{ErrorCategory::Receipt, 36}));
}

}  // namespace
}  // namespace qel::messages
