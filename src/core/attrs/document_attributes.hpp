// Adding a receipt's counter set to the shift's receipt counters, with every
// overflow check and limit of the shift counters. Each function here is all or
// nothing: on failure the accumulated counters are exactly as they were.
#pragma once

#include "common/result.hpp"
#include "common/text.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"

namespace qel::core {

// `values` and every `groups` entry of `added` into `acc`, each created as
// zeros when missing and limited as kLimitedCounter.
[[nodiscard]] Status<messages::AttrsErrorKind> add_value_groups(
    messages::GroupedDocumentAttributeValues& acc, const messages::GroupedDocumentAttributeValues& added);

// `cash`, then `card`, then `other` of `added` into `acc`, each part created
// when missing, with the limits of add_value_groups.
[[nodiscard]] Status<messages::AttrsErrorKind> add_grouped_values(messages::PaymentsAttributes& acc,
                                                                  const messages::PaymentsAttributes& added);

// The payments of one currency into `set`: its `payments` entry, created empty
// when missing (keyed by a copy of `currency`, which keeps its form), gains
// `added` by add_grouped_values.
[[nodiscard]] Status<messages::AttrsErrorKind> add_attr_entry(messages::DocumentAttributes& set,
                                                              const Text& currency,
                                                              const messages::PaymentsAttributes& added);

// The receipt's counter set into the shift's counters, in this order: receipt
// count and sum (unsigned additions whose carry fails with Sum; then a sum
// above L fails with Sum, a count above kCounterCountLimit with
// Count), sections, third party, marking (si, then ukz), item modifiers,
// receipt modifiers, taxes, payments. The first failure is returned. Every key
// and optional part of `receipt` is present in `acc` afterwards.
[[nodiscard]] Status<messages::AttrsErrorKind> add_document_attributes(
    messages::DocumentAttributes& acc, const messages::DocumentAttributes& receipt);

}  // namespace qel::core
