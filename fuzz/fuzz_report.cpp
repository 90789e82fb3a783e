// The end-of-shift report on arbitrary bytes; operation.hpp says what is
// checked. A success also holds a report document that reads back, has at
// least one block and writes back to the same bytes.
#include <variant>

#include "converter/docs.hpp"
#include "messages/report.hpp"
#include "operation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  return fuzz_operation<messages::ReportResponse>(
      qelcore_create_report, data, size, [](const messages::ReportResponse& resp) {
        auto doc = converter::from_bytes(resp.bin);
        if (!doc.ok()) return false;
        const auto* report = std::get_if<converter::ReportDoc>(&doc.value());
        if (report == nullptr || report->currencies.empty()) return false;
        auto again = converter::to_bytes(doc.value());
        return again.ok() && again.value() == resp.bin;
      });
}
