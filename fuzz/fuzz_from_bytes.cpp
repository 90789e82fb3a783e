// Reads arbitrary bytes as a document. Whatever reads must write again (save
// an amount read above the largest one the field holds: the reader accepts
// hundredths up to 255, the writer refuses such a value) and read back with every field but the texts unchanged. Texts are re-decoded
// on reading (byte-order-mark sniffing, replacement, references for
// characters outside windows-1251), so they are held to the byte level
// instead: once written, a document whose cashier bytes do not open with a
// byte-order mark writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "converter/docs.hpp"
#include "converter/encoding.hpp"

namespace {

using namespace qel::converter;

QelDocument without_texts(QelDocument doc) {
  std::visit(
      [](auto& d) {
        if constexpr (requires { d.header; }) d.header.cashier.clear();
      },
      doc);
  return doc;
}

bool holds_amount_above_bound(const QelDocument& doc) {
  return std::visit(
      [](const auto& d) {
        if constexpr (requires { d.sum; }) return d.sum.minor > qel::kAmountLimit;
        else return false;
      },
      doc);
}

bool cashier_opens_with_bom(const QelDocument& doc) {
  return std::visit(
      [](const auto& d) {
        if constexpr (requires { d.header; }) {
          const std::string bytes = encode_windows1251(d.header.cashier);
          return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                 bytes.starts_with("\xFE\xFF");
        } else {
          return false;
        }
      },
      doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = from_bytes(std::span(data, size));
  if (!doc.ok()) {
    (void)to_string(doc.error());
    return 0;
  }
  auto bytes = to_bytes(doc.value());
  if (holds_amount_above_bound(doc.value())) {
    if (bytes.ok() || bytes.error().kind != CodecErrorKind::InvalidParam) std::abort();
    return 0;
  }
  if (!bytes.ok()) std::abort();
  auto again = from_bytes(bytes.value());
  if (!again.ok()) std::abort();
  if (!(without_texts(again.value()) == without_texts(doc.value()))) std::abort();
  auto bytes_again = to_bytes(again.value());
  if (!bytes_again.ok()) std::abort();
  if (!cashier_opens_with_bom(doc.value()) && bytes_again.value() != bytes.value()) std::abort();
  return 0;
}
