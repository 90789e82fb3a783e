/*
 * Checks how the counters of one receipt are added to accumulated ones, through the whole-set
 * addition and the narrower ones for a currency, a payment set and a value group. Cases place
 * counters just below, on or past a bound, run the addition and compare both the error kind and
 * the resulting set. A failed addition must leave the target exactly as it was, so tests copy it
 * beforehand and some reuse it after a failure. The order of the checks is part of the contract
 * too: when several counters would fail, the error of the first is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/attrs/counter_limits.hpp"
#include "core/attrs/document_attributes.hpp"

namespace qel::core {
namespace {

using messages::AttrsErrorKind;
using messages::DocumentAttributes;
using messages::DocumentAttributeValue;
using messages::GroupedDocumentAttributeValues;
using messages::PaymentsAttributes;

// The limit is inclusive: a sum may land on L, but not on L + 1. The cast makes it signed, so that
// expressions such as -L * 2 in the tables below stay negative.
constexpr int64_t L = static_cast<int64_t>(kAmountLimit);
// Adding 1 to this leaves the signed 64-bit range, which is how overflow is provoked in counters
// that have no lower limit.
constexpr int64_t kMax = INT64_MAX;

// Sets only the two document-wide totals. The maps stay empty and the optional parts absent, so an
// addition of two such sets can fail on nothing but count or sum.
DocumentAttributes totals(uint32_t count, int64_t sum) {
  DocumentAttributes d;
  d.count = count;
  d.sum = sum;
  return d;
}

// Folds a status into one comparable value: nullopt for success, otherwise the error kind. error()
// is read only after ok() has returned false.
std::optional<AttrsErrorKind> error_of(const Status<AttrsErrorKind>& s) {
  return s.ok() ? std::nullopt : std::optional{s.error()};
}

// A document count may reach 65,535: 65,534 + 1 passes and 65,535 + 1 gives Count. The sum is
// judged first, so a row that breaks both limits expects Sum.
TEST(AddDocumentAttributes, ReceiptCountAndSum) {
  struct Case {
    const char* name;
    uint32_t count;
    int64_t sum;
    int64_t receipt_sum;
    std::optional<AttrsErrorKind> error;  // else count + 1, sum + receipt_sum
  };
  // For the carry rows, -100 seen as unsigned is 2^64 - 100: adding 100 reaches 2^64 and carries,
  // while adding 50 gives -50 and is accepted. The count 4,294,967,295 + 1 wraps to 0 in 32 bits,
  // which is why it isn't reported as Count.
  const std::vector<Case> cases = {
      {"LastReceipt", 65'534, 0, 100, std::nullopt},
      {"OneReceiptTooMany", 65'535, 0, 100, AttrsErrorKind::Count},
      {"SumReachesLimit", 0, L - 100, 100, std::nullopt},
      {"SumPastLimit", 0, L - 100, 101, AttrsErrorKind::Sum},
      {"SumBeforeCount", 65'535, L, 1, AttrsErrorKind::Sum},
      // The 32-bit count carries: reported as a sum overflow.
      {"CountCarry", 4'294'967'295, 0, 100, AttrsErrorKind::Sum},
      // A negative sum is a huge unsigned one: it carries once the receipt
      // reaches its magnitude, and stays negative (accepted) below it.
      {"NegativeSumCarries", 0, -100, 100, AttrsErrorKind::Sum},
      {"NegativeSumStaysNegative", 0, -100, 50, std::nullopt},
      // Past the signed range: refused, not turned negative.
      {"PositiveSumWrapsNegative", 0, kMax, 1, AttrsErrorKind::Sum},
  };
  for (const auto& c : cases) {
    DocumentAttributes acc = totals(c.count, c.sum);
    const DocumentAttributes before = acc;
    const auto r = add_document_attributes(acc, totals(1, c.receipt_sum));
    EXPECT_EQ(error_of(r), c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(acc, before) << c.name;
    } else {
      // The expected values are computed with plain arithmetic, which is sound only in this
      // branch: the rows whose count or sum would wrap expect an error and never get here.
      EXPECT_EQ(acc.count, c.count + 1) << c.name;
      EXPECT_EQ(acc.sum, c.sum + c.receipt_sum) << c.name;
    }
  }
}

// Where one counter sits in a counter set, created when absent.
using Slot = std::function<DocumentAttributeValue&(DocumentAttributes&)>;

// Returns the value inside an optional, first filling an absent one with a default value. An
// existing value is kept, so calls can be nested to reach a counter two levels down and repeated
// without resetting it.
template <class O>
typename O::value_type& with(O& o) {
  return o ? *o : o.emplace();
}

// The explicit auto& return type matters: a lambda without it would return a copy, and an
// assignment through the slot would not reach the set. The map keys are arbitrary, but the same
// slot is used on both sets so that the two counters meet.
const Slot kSection = [](DocumentAttributes& d) -> auto& { return d.sections["7"]; };
const Slot kTax = [](DocumentAttributes& d) -> auto& { return d.taxes["20"]; };
const Slot kItemDiscount = [](DocumentAttributes& d) -> auto& { return with(d.items_modifiers).discounts["g"]; };
const Slot kReceiptMarkup = [](DocumentAttributes& d) -> auto& { return with(d.modifiers).markups["g"]; };
const Slot kThirdParty = [](DocumentAttributes& d) -> auto& { return with(with(d._3party).values); };
const Slot kThirdPartyGroup = [](DocumentAttributes& d) -> auto& { return with(d._3party).groups["123456789"]; };
const Slot kSi = [](DocumentAttributes& d) -> auto& { return with(with(d.marking).si); };
const Slot kUkz = [](DocumentAttributes& d) -> auto& { return with(with(d.marking).ukz); };
const Slot kCash = [](DocumentAttributes& d) -> auto& { return with(d.payments["BYN"].cash); };
const Slot kCard = [](DocumentAttributes& d) -> auto& { return with(with(d.payments["BYN"].card).values); };
const Slot kOtherGroup = [](DocumentAttributes& d) -> auto& { return with(d.payments["BYN"].other).groups["bank"]; };

TEST(AddDocumentAttributes, LimitOfEachCounter) {
  struct Case {
    const char* name;
    Slot slot;
    DocumentAttributeValue acc;
    DocumentAttributeValue added;
    std::optional<AttrsErrorKind> error;
  };
  // Section, tax and modifier counters are bounded only by the 64-bit range. The rows put the
  // count limit of third-party and payment counters at 65,535 and that of marking counters at
  // 16,777,215, with sums held to L. For example, 16,777,214 + 1 passes for kSi, and one more is
  // refused.
  const std::vector<Case> cases = {
      {"SectionHasNoLimits", kSection, {L, 65'535, 0}, {1, 1, 1000}, std::nullopt},
      {"TaxHasNoLimits", kTax, {L, 16'777'215, 0}, {1, 1, 0}, std::nullopt},
      {"ModifierHasNoLimits", kItemDiscount, {L, 65'535, 0}, {1, 1, 0}, std::nullopt},
      {"SectionSumOverflow", kSection, {kMax, 0, 0}, {1, 1, 0}, AttrsErrorKind::Sum},
      {"SectionCountOverflow", kSection, {0, kMax, 0}, {1, 1, 0}, AttrsErrorKind::Count},
      {"SectionQuantityOverflow", kSection, {0, 0, kMax}, {1, 1, 1}, AttrsErrorKind::Quantity},
      {"ReceiptModifierOverflow", kReceiptMarkup, {INT64_MIN, 0, 0}, {-1, 1, 0}, AttrsErrorKind::Sum},
      {"ThirdPartyLastCount", kThirdParty, {0, 65'534, 0}, {1, 1, 0}, std::nullopt},
      {"ThirdPartyCountPastLimit", kThirdParty, {0, 65'535, 0}, {1, 1, 0}, AttrsErrorKind::Count},
      {"ThirdPartyGroupSumAtLimit", kThirdPartyGroup, {L - 1, 0, 0}, {1, 1, 0}, std::nullopt},
      {"ThirdPartyGroupSumPastLimit", kThirdPartyGroup, {L, 0, 0}, {1, 1, 0}, AttrsErrorKind::Sum},
      {"SumTestedBeforeCount", kThirdPartyGroup, {L, 65'535, 0}, {1, 1, 0}, AttrsErrorKind::Sum},
      {"ThirdPartyQuantityUnlimited", kThirdParty, {0, 0, kMax - 1}, {1, 1, 1}, std::nullopt},
      {"SiLastCount", kSi, {0, 16'777'214, 0}, {100, 1, 1000}, std::nullopt},
      {"SiCountPastLimit", kSi, {0, 16'777'215, 0}, {100, 1, 1000}, AttrsErrorKind::Count},
      {"UkzCountPastLimit", kUkz, {0, 16'777'215, 0}, {100, 1, 1000}, AttrsErrorKind::Count},
      {"UkzSumPastLimit", kUkz, {L, 0, 0}, {1, 1, 1000}, AttrsErrorKind::Sum},
      {"CashLastCount", kCash, {0, 65'534, 0}, {100, 1, 0}, std::nullopt},
      {"CashCountPastLimit", kCash, {0, 65'535, 0}, {100, 1, 0}, AttrsErrorKind::Count},
      {"CardSumPastLimit", kCard, {L, 0, 0}, {1, 1, 0}, AttrsErrorKind::Sum},
      {"OtherGroupCountPastLimit", kOtherGroup, {0, 65'535, 0}, {1, 1, 0}, AttrsErrorKind::Count},
      // Limits compare signed: the host's negative counters never trip them.
      {"NegativeThirdParty", kThirdParty, {-5, -100'000, 0}, {1, 1, 0}, std::nullopt},
      {"NegativeSi", kSi, {-L * 2, -1, 0}, {1, 1, 1000}, std::nullopt},
      {"NegativeCard", kCard, {INT64_MIN, INT64_MIN, 0}, {1, 1, 0}, std::nullopt},
      {"NegativeOtherGroup", kOtherGroup, {-1, -70'000, 0}, {1, 1, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    DocumentAttributes acc;
    c.slot(acc) = c.acc;
    // Copied after the slot has created its entry and parent parts, since those belong to the
    // starting state. A copy taken earlier would differ from acc even when the failed addition
    // changed nothing.
    const DocumentAttributes before = acc;
    DocumentAttributes receipt;
    c.slot(receipt) = c.added;
    const auto r = add_document_attributes(acc, receipt);
    EXPECT_EQ(error_of(r), c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(acc, before) << c.name;
    } else {
      // Plain signed addition would overflow for the rows at kMax or INT64_MIN that expect an
      // error, so it is done only for accepted rows.
      const DocumentAttributeValue expected{c.acc.sum + c.added.sum, c.acc.count + c.added.count,
                                            c.acc.quantity + c.added.quantity};
      EXPECT_EQ(c.slot(acc), expected) << c.name;
    }
  }
}

// A receipt touching every part, with the accumulated counters of a shift.
struct Shift : ::testing::Test {
  // The fixture is built anew for each test, so a test may alter either set without affecting
  // another one.
  DocumentAttributes acc;
  DocumentAttributes receipt;

  void SetUp() override {
    acc.count = 3;
    acc.sum = 3000;
    acc.sections["1"] = {1000, 2, 2000};
    acc.sections["2"] = {2000, 1, 1000};
    acc.taxes["20"] = {300, 3, 0};
    // The first braces fill the total in values, the second the groups by name. The receipt below
    // pays in cash only, so this part has nothing added to it.
    acc.payments["BYN"].card = GroupedDocumentAttributeValues{{{500, 1, 0}}, {{"visa", {500, 1, 0}}}};

    receipt.count = 1;
    receipt.sum = 1500;
    receipt.sections["1"] = {1000, 1, 1000};
    receipt.sections["9"] = {500, 1, 1000};
    receipt.taxes["20"] = {100, 1, 0};
    receipt.taxes["0"] = {0, 1, 0};
    // Present but holding no entries, which is different from absent: the addition has to carry
    // the presence over.
    receipt.items_modifiers.emplace();
    receipt.payments["BYN"].cash = DocumentAttributeValue{1500, 1, 0};
  }
};

// Shared keys are summed and new ones are created: section 1 becomes 1000 + 1000, 2 + 1 and 2000 +
// 1000, section 2 stays, and section 9 appears with the receipt's values.
TEST_F(Shift, AddsEveryEntryAndLeavesTheRest) {
  ASSERT_TRUE(add_document_attributes(acc, receipt).ok());

  DocumentAttributes expected;
  expected.count = 4;
  expected.sum = 4500;
  expected.sections = {{"1", {2000, 3, 3000}}, {"2", {2000, 1, 1000}}, {"9", {500, 1, 1000}}};
  expected.taxes = {{"0", {0, 1, 0}}, {"20", {400, 4, 0}}};
  expected.items_modifiers.emplace();  // present although empty
  expected.payments["BYN"].cash = DocumentAttributeValue{1500, 1, 0};
  expected.payments["BYN"].card = acc.payments["BYN"].card;  // untouched, still there
  EXPECT_EQ(acc, expected);
  EXPECT_FALSE(acc._3party);
  EXPECT_FALSE(acc.marking);
  EXPECT_FALSE(acc.modifiers);
  EXPECT_FALSE(acc.payments["BYN"].other);
}

TEST_F(Shift, EmptyPartsOfTheReceiptBecomePresent) {
  receipt._3party.emplace();
  receipt.marking.emplace();
  receipt.modifiers.emplace();
  receipt.payments["USD"] = {};
  ASSERT_TRUE(add_document_attributes(acc, receipt).ok());
  // Comparing an optional with a plain value is true only when the optional is filled, so these
  // lines prove presence as well as emptiness.
  EXPECT_EQ(acc._3party, GroupedDocumentAttributeValues{});
  EXPECT_EQ(acc.marking, messages::MarkingAttributes{});
  EXPECT_EQ(acc.modifiers, messages::ModifiersAttributes{});
  EXPECT_EQ(acc.payments.at("USD"), PaymentsAttributes{});
}

TEST_F(Shift, FailureLeavesTheCountersAsTheyWere) {
  // Every step but the last passes and would create entries and parts.
  receipt._3party = GroupedDocumentAttributeValues{{{1500, 1, 0}}, {{"123456789", {1500, 1, 0}}}};
  receipt.marking.emplace().si = DocumentAttributeValue{500, 1, 1000};
  receipt.payments["BYN"].card = GroupedDocumentAttributeValues{{{1, 1, 0}}, {{"visa", {1, 1, 0}}}};
  // The card total still passes, at count 1 + 1 and sum 500 + 1. Only the visa group fails, at
  // 65,535 + 1, after parts absent from acc have had their turn.
  acc.payments["BYN"].card->groups["visa"].count = 65'535;
  const DocumentAttributes before = acc;

  const auto r = add_document_attributes(acc, receipt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), AttrsErrorKind::Count);
  EXPECT_EQ(acc, before);
}

// Three faults are planted at once and removed one by one, so each call reveals the next step in
// order. This relies on a failed call leaving acc unchanged.
TEST_F(Shift, FirstFailingStepIsReported) {
  acc.sections["1"].quantity = INT64_MAX;              // step 2: quantity
  receipt._3party = GroupedDocumentAttributeValues{{{L + 1, 1, 0}}, {}};  // step 3: sum
  acc.count = 65'535;                                  // step 1: count
  EXPECT_EQ(error_of(add_document_attributes(acc, receipt)), AttrsErrorKind::Count);
  acc.count = 0;
  EXPECT_EQ(error_of(add_document_attributes(acc, receipt)), AttrsErrorKind::Quantity);
  acc.sections["1"].quantity = 0;
  EXPECT_EQ(error_of(add_document_attributes(acc, receipt)), AttrsErrorKind::Sum);
}

TEST(AddDocumentAttributes, MergesMapsOfAnySizes) {
  // The accumulated map is walked alongside the receipt's or searched,
  // depending on their sizes; new keys fall before, between and after old ones.
  // Added twice: first with new keys, then with every key already there.
  for (const auto& [old_keys, new_keys] : {std::pair{40, 1}, {1, 40}, {20, 20}, {0, 5}, {200, 3}, {10, 300}}) {
    DocumentAttributes acc, receipt, expected;
    // Old keys are the even numbers and receipt keys are 1, 4, 7, 10 and so on, so larger sets
    // also share keys such as 4 and 10. Keys sort as strings, with 10 before 2, which spreads the
    // new ones among the old.
    for (int k = 0; k < old_keys; ++k) acc.sections[std::to_string(2 * k)] = {1, 1, 1};
    for (int k = 0; k < new_keys; ++k) receipt.sections[std::to_string(3 * k + 1)] = {10, 1, 0};
    expected = acc;
    for (int times = 1; times <= 2; ++times) {
      for (const auto& [key, v] : receipt.sections) {
        auto& e = expected.sections[key];
        e = {e.sum + v.sum, e.count + v.count, e.quantity + v.quantity};
      }
      ASSERT_TRUE(add_document_attributes(acc, receipt).ok());
      EXPECT_EQ(acc.sections, expected.sections) << old_keys << " + " << new_keys << " x" << times;
    }

    // A failure on the last key leaves even a large map untouched.
    const auto last = std::prev(receipt.sections.end())->first;
    // Sections have no count limit, so only a 64-bit overflow can make this fail. The last key is
    // last in string order: with 40 receipt keys it is 97, not 118.
    acc.sections[last].count = INT64_MAX;
    const DocumentAttributes before = acc;
    EXPECT_EQ(error_of(add_document_attributes(acc, receipt)), AttrsErrorKind::Count);
    EXPECT_EQ(acc, before);
  }
}

// The shift's counters and a receipt's both large, half the receipt's keys
// new: the addition makes every new entry in one pass.
TEST(AddDocumentAttributes, LargeCounterSetsAddInOnePass) {
  // The accumulated keys are the even numbers up to 79,998 and the receipt's run from 0 to 39,999.
  // So 20,000 keys are shared, ending at sum 11 and count 2, and 20,000 odd ones are new, giving
  // 60,000 entries.
  constexpr int kKeys = 40'000;
  DocumentAttributes acc, receipt;
  std::map<std::string, DocumentAttributeValue> expected;
  for (int k = 0; k < kKeys; ++k) {
    acc.sections.append(std::to_string(2 * k), DocumentAttributeValue{1, 1, 0});
    receipt.sections.append(std::to_string(k), DocumentAttributeValue{10, 1, 0});
    expected[std::to_string(2 * k)].sum += 1;
    expected[std::to_string(2 * k)].count += 1;
    expected[std::to_string(k)].sum += 10;
    expected[std::to_string(k)].count += 1;
  }
  // The appends ran in numeric order, which is not string order, so both maps are normalized
  // before the addition uses them.
  acc.sections.normalize();
  receipt.sections.normalize();
  ASSERT_TRUE(add_document_attributes(acc, receipt).ok());
  // With both end iterators given, a difference in length fails as well as one in key order or
  // value.
  EXPECT_TRUE(std::equal(acc.sections.begin(), acc.sections.end(), expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }));
}

TEST(AddAttrEntry, CreatesTheCurrencyOnlyWhenTheAdditionPasses) {
  DocumentAttributes set;
  PaymentsAttributes card_only;
  card_only.card = GroupedDocumentAttributeValues{{{700, 2, 0}}, {{"visa", {700, 2, 0}}}};
  ASSERT_TRUE(add_attr_entry(set, "BYN", card_only).ok());
  EXPECT_EQ(set.payments.at("BYN"), card_only);
  ASSERT_TRUE(add_attr_entry(set, "BYN", card_only).ok());
  EXPECT_EQ(set.payments.at("BYN").card->values, (DocumentAttributeValue{1400, 4, 0}));
  EXPECT_FALSE(set.payments.at("BYN").cash);

  PaymentsAttributes too_many;
  too_many.cash = DocumentAttributeValue{100, 1, 0};
  // 65,536 is past the limit even when added to nothing. The cash part before it passes, so the
  // refused calls must leave behind neither a EUR entry nor a cash counter under BYN.
  too_many.other = GroupedDocumentAttributeValues{{{1, 65'536, 0}}, {}};
  const DocumentAttributes before = set;
  EXPECT_EQ(error_of(add_attr_entry(set, "EUR", too_many)), AttrsErrorKind::Count);
  EXPECT_EQ(error_of(add_attr_entry(set, "BYN", too_many)), AttrsErrorKind::Count);
  EXPECT_EQ(set, before);
}

// Cash and card both start at a limit. The first call reports the cash count, and once that is
// cleared the second reports the card sum, L + 1.
TEST(AddGroupedValues, CashThenCardThenOther) {
  PaymentsAttributes acc;
  acc.cash = DocumentAttributeValue{0, 65'535, 0};
  acc.card = GroupedDocumentAttributeValues{{{L, 0, 0}}, {}};
  PaymentsAttributes added;
  added.cash = DocumentAttributeValue{1, 1, 0};
  added.card = GroupedDocumentAttributeValues{{{1, 1, 0}}, {}};
  added.other = GroupedDocumentAttributeValues{{}, {{"x", {0, 0, 1}}}};
  EXPECT_EQ(error_of(add_grouped_values(acc, added)), AttrsErrorKind::Count);
  acc.cash->count = 0;
  EXPECT_EQ(error_of(add_grouped_values(acc, added)), AttrsErrorKind::Sum);
  acc.card->values->sum = 0;
  ASSERT_TRUE(add_grouped_values(acc, added).ok());
  EXPECT_EQ(acc.other, (GroupedDocumentAttributeValues{{}, {{"x", {0, 0, 1}}}}));  // no values created
}

TEST(AddValueGroups, GroupsAreLimitedLikeTheirTotal) {
  // The total is absent and would accept the added 5, but group a already stands at the count
  // limit, so the whole addition is refused.
  GroupedDocumentAttributeValues acc{{}, {{"a", {0, 65'535, 0}}}};
  const GroupedDocumentAttributeValues before = acc;
  const GroupedDocumentAttributeValues added{{{5, 1, 0}}, {{"a", {5, 1, 0}}}};
  EXPECT_EQ(error_of(add_value_groups(acc, added)), AttrsErrorKind::Count);
  EXPECT_EQ(acc, before);  // `values` not created either
  // Limits compare signed, so -1 is far below the bound, and -1 + 1 leaves a count of 0. The
  // missing total is now created from the added values.
  acc.groups["a"].count = -1;
  ASSERT_TRUE(add_value_groups(acc, added).ok());
  EXPECT_EQ(acc, (GroupedDocumentAttributeValues{{{5, 1, 0}}, {{"a", {5, 0, 0}}}}));
}

}  // namespace
}  // namespace qel::core
