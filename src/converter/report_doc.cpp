/*
 * Only the currency is set; the other fields keep their member defaults.
 */
#include "converter/report_doc.hpp"

namespace qel::converter {

CurrencyCounters default_currency_counters() {
  CurrencyCounters block;
  block.currency = "BYN";
  return block;
}

}  // namespace qel::converter
