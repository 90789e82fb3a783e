// The counter messages on the wire: the byte forms of what is written and
// when, how occurrences merge, and the error path through nested counters.
#include "messages/counters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/codec.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::bytes;
using test::ByteVec;
using test::cat;
using test::lfield;
using test::sfield;
using test::vfield;

// A counter set at field 2 of a top-level message, as in a response; field 3
// as in a sale request (for the error path).
template <class T>
struct Carrier {
  std::optional<T> two;
  std::optional<T> attrs;
};

}  // namespace

template <class T>
struct Schema<Carrier<T>> {
  static constexpr std::string_view name = "SaleRequest";
  static constexpr auto fields =
      std::make_tuple(field<2>("two", &Carrier<T>::two), field<3>("attrs", &Carrier<T>::attrs));
};

namespace {

template <class T>
ByteVec encode_at_2(const T& v) {
  Carrier<T> c;
  c.two = v;
  return encode_message<ByteVec>(c);
}

// Decodes `body` as the counter set at field 2.
template <class T>
T decode_at_2(const ByteVec& body) {
  Carrier<T> c;
  auto s = decode_message(test::keep(lfield(2, body)), c);
  EXPECT_TRUE(s.ok()) << s.error().to_string();
  return c.two.value_or(T{});
}

const ByteVec kBYN = bytes({0x42, 0x59, 0x4E});

TEST(CounterMessages, WrittenForms) {
  DocumentAttributes receipt;
  receipt.count = 1;
  receipt.sum = 100;
  receipt.payments["BYN"].cash = DocumentAttributeValue{100, 1, 0};
  DocumentAttributes zero_section;
  zero_section.sections["1"] = {};
  OrdersAttributes orders;
  orders.opened = DocumentAttributeValue{1500, 1, 0};

  EXPECT_EQ(encode_at_2(CashInOutAttributes{DocumentAttributeValue{5000, 1, 0}}),
            bytes({0x12, 0x07, 0x0A, 0x05, 0x08, 0x88, 0x27, 0x10, 0x01}));
  EXPECT_EQ(encode_at_2(CashInOutAttributes{DocumentAttributeValue{}}),
            bytes({0x12, 0x02, 0x0A, 0x00}));
  EXPECT_EQ(encode_at_2(CashInOutAttributes{}), bytes({0x12, 0x00}));
  // An all-zero map value is left out; its key stays.
  EXPECT_EQ(encode_at_2(zero_section), bytes({0x12, 0x05, 0x52, 0x03, 0x0A, 0x01, 0x31}));
  EXPECT_EQ(encode_at_2(receipt),
            bytes({0x12, 0x14, 0x08, 0x01, 0x10, 0x64, 0xC2, 0x0C, 0x0D, 0x0A, 0x03,
                   0x42, 0x59, 0x4E, 0x12, 0x06, 0x0A, 0x04, 0x08, 0x64, 0x10, 0x01}));
  EXPECT_EQ(encode_at_2(orders), bytes({0x12, 0x07, 0x0A, 0x05, 0x08, 0xDC, 0x0B, 0x10, 0x01}));
  EXPECT_EQ(encode_at_2(DocumentAttributes{}), bytes({0x12, 0x00}));
}

TEST(CounterMessages, NegativeSumIsTenByteVarint) {
  const ByteVec wire =
      bytes({0x0A, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  const auto grouped = decode_at_2<GroupedDocumentAttributeValues>(wire);
  ASSERT_TRUE(grouped.values);
  EXPECT_EQ(grouped.values->sum, -1);
  EXPECT_EQ(encode_at_2(grouped), cat({bytes({0x12, 0x0D}), wire}));
}

TEST(CounterMessages, CountKeepsLow32Bits) {
  EXPECT_EQ(decode_at_2<DocumentAttributes>(vfield(1, 4'294'967'297ull)).count, 1u);
}

TEST(CounterMessages, EmptyOptionalPartsArePresentAndWrittenBack) {
  const auto attrs = decode_at_2<DocumentAttributes>(cat({lfield(12, {}), lfield(100, {})}));
  ASSERT_TRUE(attrs.marking);
  EXPECT_FALSE(attrs.marking->si);
  EXPECT_FALSE(attrs.marking->ukz);
  ASSERT_TRUE(attrs.modifiers);
  EXPECT_EQ(encode_at_2(attrs), bytes({0x12, 0x05, 0x62, 0x00, 0xA2, 0x06, 0x00}));
}

TEST(CounterMessages, PaymentsEntryValueWrittenWhenAnyPartPresent) {
  DocumentAttributes attrs;
  attrs.payments["BYN"];
  EXPECT_EQ(encode_at_2(attrs),
            bytes({0x12, 0x08, 0xC2, 0x0C, 0x05, 0x0A, 0x03, 0x42, 0x59, 0x4E}));
  attrs.payments["BYN"].cash.emplace();
  EXPECT_EQ(encode_at_2(attrs), bytes({0x12, 0x0C, 0xC2, 0x0C, 0x09, 0x0A, 0x03, 0x42, 0x59, 0x4E,
                                       0x12, 0x02, 0x0A, 0x00}));
}

TEST(CounterMessages, OccurrencesMergeAndMapKeysReplace) {
  const ByteVec dav_a = cat({vfield(1, 10), vfield(2, 1)});
  const ByteVec dav_b = vfield(3, 5);
  const ByteVec party1 =
      cat({lfield(1, dav_a), lfield(2, cat({sfield(1, "100"), lfield(2, dav_a)})),
           lfield(2, cat({sfield(1, "200"), lfield(2, dav_a)}))});
  const ByteVec party2 =
      cat({lfield(1, dav_b), lfield(2, cat({sfield(1, "200"), lfield(2, dav_b)}))});
  const ByteVec cash = lfield(1, dav_a);
  const ByteVec card = lfield(2, {});
  const auto attrs = decode_at_2<DocumentAttributes>(cat({
      lfield(11, party1),
      lfield(11, party2),
      lfield(10, cat({sfield(1, "1"), lfield(2, dav_a)})),
      lfield(10, cat({sfield(1, "1"), lfield(2, dav_b)})),
      lfield(200, cat({sfield(1, "BYN"), lfield(2, cash)})),
      lfield(200, cat({sfield(1, "BYN"), lfield(2, card)})),
      // A map entry sent with wire type 0 is still read as an entry.
      test::key(50, 0),
      test::varint(4),
      sfield(1, "20"),
  }));
  ASSERT_TRUE(attrs._3party && attrs._3party->values);
  // Only the numbers the second occurrence carries are overwritten.
  EXPECT_EQ(*attrs._3party->values, (DocumentAttributeValue{10, 1, 5}));
  EXPECT_EQ(attrs._3party->groups.at("100"), (DocumentAttributeValue{10, 1, 0}));
  EXPECT_EQ(attrs._3party->groups.at("200"), (DocumentAttributeValue{0, 0, 5}));
  EXPECT_EQ(attrs.sections.at("1"), (DocumentAttributeValue{0, 0, 5}));
  // The second payments entry drops the first one's cash.
  const PaymentsAttributes& byn = attrs.payments.at("BYN");
  EXPECT_FALSE(byn.cash);
  EXPECT_TRUE(byn.card);
  EXPECT_EQ(attrs.taxes.at("20"), DocumentAttributeValue{});
}

// Entries come in any order, also spread over occurrences of the message
// that holds the map and inside the values of another map; they are read
// back in key order, the last entry of a key winning.
TEST(CounterMessages, MapEntriesInAnyOrderReadBackSorted) {
  const auto entry = [](std::string_view key, uint64_t sum) {
    return cat({sfield(1, key), lfield(2, vfield(1, sum))});
  };
  const ByteVec groups_b = cat({lfield(2, entry("z", 1)), lfield(2, entry("b", 2)), lfield(2, entry("z", 3))});
  const auto attrs = decode_at_2<DocumentAttributes>(cat({
      lfield(100, lfield(1, entry("m", 1))),
      lfield(10, entry("3", 1)),
      lfield(10, entry("10", 2)),
      lfield(100, cat({lfield(1, entry("a", 2)), lfield(1, entry("m", 3))})),
      lfield(10, entry("3", 4)),
      lfield(200, cat({sfield(1, "USD"), lfield(2, lfield(2, groups_b))})),
      lfield(200, cat({sfield(1, "BYN"), lfield(2, lfield(3, groups_b))})),
  }));
  EXPECT_EQ(attrs.sections, (DavMap{{"10", {2, 0, 0}}, {"3", {4, 0, 0}}}));
  ASSERT_TRUE(attrs.modifiers);
  EXPECT_EQ(attrs.modifiers->discounts, (DavMap{{"a", {2, 0, 0}}, {"m", {3, 0, 0}}}));
  ASSERT_EQ(attrs.payments.size(), 2u);
  EXPECT_EQ(attrs.payments.begin()->first, "BYN");
  const DavMap sorted_b{{"b", {2, 0, 0}}, {"z", {3, 0, 0}}};
  EXPECT_EQ(attrs.payments.at("BYN").other->groups, sorted_b);
  EXPECT_EQ(attrs.payments.at("USD").card->groups, sorted_b);
}

// A map of many entries sent in reverse order is read in one sort: the
// decoding takes n log n, not n² (a quadratic one would stall this test).
TEST(CounterMessages, LargeUnsortedMapReadInOneSort) {
  constexpr int kEntries = 100'000;
  ByteVec body;
  for (int i = kEntries - 1; i >= 0; --i) {
    const ByteVec e = lfield(10, cat({sfield(1, std::to_string(i)), lfield(2, vfield(1, 1))}));
    body.insert(body.end(), e.begin(), e.end());
  }
  const auto attrs = decode_at_2<DocumentAttributes>(body);
  ASSERT_EQ(attrs.sections.size(), static_cast<size_t>(kEntries));
  EXPECT_TRUE(std::is_sorted(attrs.sections.begin(), attrs.sections.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  EXPECT_EQ(attrs.sections.begin()->first, "0");
}

TEST(CounterMessages, ErrorPathThroughCardGroup) {
  const ByteVec bad_count = lfield(2, bytes({0x01}));  // count as a length-delimited field
  const ByteVec group = cat({sfield(1, "visa"), lfield(2, bad_count)});
  const ByteVec grouped = lfield(2, group);                // GroupedDocumentAttributeValues.groups
  const ByteVec payments = lfield(2, lfield(2, grouped));  // PaymentsAttributes.card, entry value
  const ByteVec wire = lfield(3, lfield(200, cat({sfield(1, "BYN"), payments})));
  Carrier<DocumentAttributes> c;
  auto s = decode_message(wire.data(), wire.size(), c);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().description, "invalid wire type: LengthDelimited (expected Varint)");
  EXPECT_EQ(s.error().path, (std::vector<PathEntry>{{"DocumentAttributeValue", "count"},
                                                    {"GroupedDocumentAttributeValues", "groups"},
                                                    {"PaymentsAttributes", "card"},
                                                    {"DocumentAttributes", "payments"},
                                                    {"SaleRequest", "attrs"}}));
}

}  // namespace
}  // namespace qel::messages
