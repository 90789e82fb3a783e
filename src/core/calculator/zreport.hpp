// The end-of-shift report: once the shift is open and no cash is left in the
// register, the counters the host kept per currency and document kind are
// folded into one block of counters per currency and written as the report
// document, the only document without a header. Nothing else changes: no
// totals, no counters.
//
// The report adds its sources without overflow or sign tests, as the document
// format defines: each count wraps at the width of its field (16 or 24 bits),
// each amount at 64 bits. What the document cannot hold (an amount above the
// amount limit, more than 255 blocks, a currency code of other than three
// bytes, a local year outside 2000-2255) is refused by its writer, and the
// operation then fails with "qel.core.shift.bin" after its diagnostic line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "converter/report_doc.hpp"
#include "messages/errors.hpp"
#include "messages/report.hpp"

namespace qel::core {

// The request's context and closing time are present.
[[nodiscard]] Result<messages::ReportResponse, messages::CoreError> create_report(
    const messages::ReportRequest& req);

// The blocks of the report in document order: the "BYN" block first when
// there is one, then every other block that is not all zero in the order of
// its currency code; the default "BYN" block when none is left. The second
// member is the sale count over every currency, modulo 2^16.
struct ReportBlocks {
  std::vector<converter::CurrencyCounters> blocks;
  uint16_t sales_count = 0;
};
[[nodiscard]] ReportBlocks fold_counters(const messages::CurrencyAttrsMap& attrs);

}  // namespace qel::core
