// Money: signed 64-bit counts of minor currency units.
#pragma once

#include <cstdint>

namespace qel {

// The largest amount a document holds, 0x31FFFFFFFFFF: (2^39 - 1) whole units
// and 99 hundredths. Item, receipt and payment values must stay below it; the
// shift counters may reach it.
inline constexpr int64_t kAmountLimit = 0x31FFFFFFFFFF;

}  // namespace qel
