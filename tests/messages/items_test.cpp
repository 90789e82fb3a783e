/*
 * Checks how items and payments are written to bytes, read back and refused when malformed, using
 * a small local message that holds just those two lists. Wire input is built by hand with the
 * builder helpers, so the expected bytes do not depend on the encoder under test. Successful cases
 * go through a decoding helper and compare whole values, while failing ones are reduced to a text
 * that names the fields from the innermost outwards. The tests share no mutable state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "messages/items.hpp"
#include "messages/schema.hpp"
#include "support/codec.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::ByteVec;
using test::decode_ok;
using test::encode;
using test::bytes;
using test::cat;
using test::key;
using test::lfield;
using test::sfield;
using test::vfield;

// A document holding items at field 2 and payments at field 20, as a sale does.
struct Doc {
  ItemList items;
  PaymentList payments;
  // Lets a test compare a whole decoded value at once, so a stray change in a part the case did
  // not set also fails.
  friend bool operator==(const Doc&, const Doc&) = default;
};

}  // namespace

// An explicit specialization must stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and reopened after. It comes ahead of the helpers that decode a
// Doc.
template <>
struct Schema<Doc> {
  // This text appears in the expected error paths, as in "Doc.items", so renaming it breaks the
  // failure cases.
  static constexpr std::string_view name = "Doc";
  // Field 20 needs a two-byte key: 20 * 8 + 2 = 162, written 0xA2 0x01, which is how the payment
  // bytes below begin.
  static constexpr auto fields =
      std::make_tuple(field<2>("items", &Doc::items), field<20>("payments", &Doc::payments));
};

namespace {

// The error path of a failing decode as "Msg.field Outer.field ...".
std::string failure_path(const ByteVec& in) {
  Doc d;
  auto s = decode_message(in.data(), in.size(), d);
  EXPECT_FALSE(s.ok());
  // The expectation above does not stop the function, and a successful result has no error to
  // read. The text returned matches no expected path.
  if (s.ok()) return "(decoded)";
  std::string out;
  // Entries are joined in stored order, the innermost field first and the Doc field last.
  for (const PathEntry& e : s.error().path) {
    if (!out.empty()) out += ' ';
    out.append(e.message).append(".").append(e.field);
  }
  return out;
}

Doc one_item(Item item) { return Doc{{std::move(item)}, {}}; }

// The item of a single `items` occurrence whose body is `body`.
Item item_of(const ByteVec& body) {
  Doc d = decode_ok<Doc>(lfield(2, body));
  EXPECT_EQ(d.items.size(), 1u);
  // A wrong count has already been reported; the default item only avoids indexing an empty list.
  return d.items.empty() ? Item{} : d.items[0];
}

// The variant index must be a compile-time constant for emplace, hence one case per kind. Any
// other kind gives a scan without a variant.
Scan scan(size_t kind, std::string text) {
  Scan s;
  switch (kind) {
    case 1: s.scan.emplace<1>(std::move(text)); break;
    case 2: s.scan.emplace<2>(std::move(text)); break;
    case 3: s.scan.emplace<3>(std::move(text)); break;
    case 4: s.scan.emplace<4>(std::move(text)); break;
    default: break;
  }
  return s;
}

TEST(ItemMessages, WorkedExamples) {
  Item item;
  item.name = "\xD0\xA5";  // U+0425
  item.quantity = 1000;
  // After key 0x12 and length 7 come the name (0x0A, 2 bytes) and the quantity: 0xE8 0x07 is 104 +
  // 7 * 128 = 1000. The price was left at its default and is not written.
  const ByteVec item_bytes = bytes({0x12, 0x07, 0x0A, 0x02, 0xD0, 0xA5, 0x18, 0xE8, 0x07});
  EXPECT_EQ(encode(one_item(item)), item_bytes);
  EXPECT_EQ(decode_ok<Doc>(item_bytes), one_item(item));

  Doc paid;
  paid.payments.push_back(Payment{0, 500, {}, {}, {}});
  // Only the sum follows the length 3: 0xF4 0x03 is 116 + 3 * 128 = 500. The type_id of 0 and the
  // absent texts take no bytes.
  const ByteVec pay_bytes = bytes({0xA2, 0x01, 0x03, 0x10, 0xF4, 0x03});
  EXPECT_EQ(encode(paid), pay_bytes);
  EXPECT_EQ(decode_ok<Doc>(pay_bytes), paid);
}

// Presence states and the bytes each one is written as, read back to the same value.
TEST(ItemMessages, PresenceStatesRoundTrip) {
  struct Case {
    const char* name;
    Doc doc;
    ByteVec wire;
  };
  // Starts from a default item, so the bytes of a case show only the part its setter touched.
  auto item_with = [](auto set) {
    Item i;
    set(i);
    return one_item(i);
  };
  ItemCode empty_scans;
  empty_scans.item_code.emplace<5>();
  ItemCode one_empty_scan;
  one_empty_scan.item_code.emplace<5>().scans.push_back(Scan{});
  ItemCode empty_code4;
  empty_code4.item_code.emplace<4>();
  const std::vector<Case> cases = {
      {"no code", one_item(Item{}), bytes({0x12, 0x00})},
      {"code without variant", item_with([](Item& i) { i.code = ItemCode{}; }),
       bytes({0x12, 0x03, 0xA2, 0x01, 0x00})},
      {"empty scan list", item_with([&](Item& i) { i.code = empty_scans; }),
       bytes({0x12, 0x05, 0xA2, 0x01, 0x02, 0x2A, 0x00})},
      {"scan without variant", item_with([&](Item& i) { i.code = one_empty_scan; }),
       bytes({0x12, 0x07, 0xA2, 0x01, 0x04, 0x2A, 0x02, 0x0A, 0x00})},
      {"empty code4", item_with([&](Item& i) { i.code = empty_code4; }),
       bytes({0x12, 0x05, 0xA2, 0x01, 0x02, 0x22, 0x00})},
      {"tax rate 0", item_with([](Item& i) { i.tax_rate = 0; }), bytes({0x12, 0x03, 0xF0, 0x01, 0x00})},
      {"empty id", item_with([](Item& i) { i.id = ""; }), bytes({0x12, 0x03, 0xD2, 0x05, 0x00})},
      {"empty section", item_with([](Item& i) { i.section = Section{}; }), bytes({0x12, 0x02, 0x52, 0x00})},
      {"section with empty name", item_with([](Item& i) { i.section = Section{0, ""}; }),
       bytes({0x12, 0x04, 0x52, 0x02, 0x12, 0x00})},
      {"empty modifiers", item_with([](Item& i) {
         i.discount = Modifier{};
         // Present but empty texts are written with length 0, while the zero sum is left out: the
         // body is 4 bytes, 0x0A 0x00 0x12 0x00.
         i.markup = Modifier{"", "", 0};
       }),
       bytes({0x12, 0x0A, 0xC2, 0x02, 0x00, 0xCA, 0x02, 0x04, 0x0A, 0x00, 0x12, 0x00})},
      {"tax1 0, has_marking false",
       item_with([](Item& i) { i.calculations = ItemCalculations{0, 0, 0, 0, false}; }),
       bytes({0x12, 0x05, 0xA2, 0x06, 0x02, 0x20, 0x00})},
      {"has_marking true", item_with([](Item& i) { i.calculations = ItemCalculations{1, 2, 3, {}, true}; }),
       bytes({0x12, 0x0B, 0xA2, 0x06, 0x08, 0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x28, 0x01})},
      {"negative price", item_with([](Item& i) { i.price = -1; }),
       cat({bytes({0x12, 0x0B, 0x10}), bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})})},
      {"default payment", Doc{{}, {Payment{}}}, bytes({0xA2, 0x01, 0x00})},
      {"payment texts empty", Doc{{}, {Payment{2, -0, "", "", ""}}},
       bytes({0xA2, 0x01, 0x08, 0x08, 0x02, 0x1A, 0x00, 0x22, 0x00, 0x2A, 0x00})},
  };
  for (const auto& c : cases) {
    // Both directions are needed: a present zero or empty text that turned into an absent one
    // while decoding would not show in the encoding check.
    EXPECT_EQ(encode(c.doc), c.wire) << c.name;
    EXPECT_EQ(decode_ok<Doc>(c.wire), c.doc) << c.name;
  }
}

TEST(ItemMessages, ScalarsKeepLow32BitsAndLastValue) {
  // quantity and type_id from varints wider than 32 bits; price twice, the last wins.
  const Item i = item_of(cat({vfield(3, 0x1'0000'0007), vfield(2, 5), vfield(2, 9)}));
  // 0x1'0000'0007 loses its bit 32 and leaves 7; the value is neither clamped nor refused.
  EXPECT_EQ(i.quantity, 7u);
  EXPECT_EQ(i.price, 9);
  const Doc d = decode_ok<Doc>(lfield(20, vfield(1, 0xFFFF'FFFF'0000'0002)));
  ASSERT_EQ(d.payments.size(), 1u);
  EXPECT_EQ(d.payments[0].type_id, 2u);
}

// In these cases the variant index equals the field number: 1 to 4 hold a text, 5 the scan list.
// The index is asserted before std::get, which throws on any other alternative.
TEST(ItemMessages, ItemCodeOneofMerge) {
  auto code_of = [](const ByteVec& code_body) {
    const Item i = item_of(lfield(20, code_body));
    EXPECT_TRUE(i.code.has_value());
    // Falls back to an empty code so that a missing one is a reported failure and not a read of an
    // empty optional.
    return i.code ? *i.code : ItemCode{};
  };
  // A scan list after a scan list appends.
  ItemCode c = code_of(cat({lfield(5, lfield(1, sfield(3, "a"))), lfield(5, lfield(1, sfield(4, "b")))}));
  ASSERT_EQ(c.item_code.index(), 5u);
  EXPECT_EQ(std::get<5>(c.item_code).scans, (Scans{scan(3, "a"), scan(4, "b")}));
  // Another variant replaces.
  c = code_of(cat({sfield(2, "22"), sfield(1, "11")}));
  ASSERT_EQ(c.item_code.index(), 1u);
  EXPECT_EQ(std::get<1>(c.item_code), "11");
  c = code_of(cat({lfield(5, lfield(1, sfield(1, "x"))), sfield(3, "33")}));
  // The scan list read first is dropped whole once a text variant follows it.
  ASSERT_EQ(c.item_code.index(), 3u);
  EXPECT_EQ(std::get<3>(c.item_code), "33");
  c = code_of(cat({sfield(3, "33"), lfield(5, lfield(1, {}))}));
  ASSERT_EQ(c.item_code.index(), 5u);
  EXPECT_EQ(std::get<5>(c.item_code).scans, Scans{Scan{}});
  // The same text variant again replaces its text.
  c = code_of(cat({sfield(4, "first"), sfield(4, "")}));
  ASSERT_EQ(c.item_code.index(), 4u);
  // An empty text still selects its variant: index 4 stays set, and "first" is gone.
  EXPECT_EQ(std::get<4>(c.item_code), "");
  // Two occurrences of `code` merge as one message.
  const Item i = item_of(cat({lfield(20, lfield(5, lfield(1, sfield(1, "p")))),
                              lfield(20, lfield(5, lfield(1, sfield(2, "q"))))}));
  ASSERT_TRUE(i.code && i.code->item_code.index() == 5u);
  EXPECT_EQ(std::get<5>(i.code->item_code).scans, (Scans{scan(1, "p"), scan(2, "q")}));
}

TEST(ItemMessages, ScanOneofMerge) {
  // Within one scan the last variant wins; an empty scan stays in the list.
  const Item i = item_of(lfield(20, lfield(5, cat({lfield(1, cat({sfield(1, "a"), sfield(3, "c")})),
                                                   lfield(1, {}), lfield(1, cat({sfield(2, "b"), sfield(2, "d")}))}))));
  ASSERT_TRUE(i.code && i.code->item_code.index() == 5u);
  // Three occurrences give three scans in wire order, with the middle one keeping its place
  // although it has no variant.
  EXPECT_EQ(std::get<5>(i.code->item_code).scans, (Scans{scan(3, "c"), Scan{}, scan(2, "d")}));
}

TEST(ItemMessages, NestedMessagesMerge) {
  const Item i = item_of(cat({lfield(10, cat({vfield(1, 7), sfield(2, "old")})), lfield(10, sfield(2, "new")),
                              lfield(40, sfield(1, "g")), lfield(40, vfield(3, 5)),
                              lfield(100, vfield(4, 3)), lfield(100, vfield(1, 9))}));
  // The second occurrence carries only the name, so the 7 from the first survives and "old"
  // becomes "new".
  EXPECT_EQ(i.section, (Section{7, "new"}));
  // The modifier's second text was in neither occurrence and stays absent, which differs from
  // present and empty.
  EXPECT_EQ(i.discount, (Modifier{"g", std::nullopt, 5}));
  EXPECT_EQ(i.calculations, (ItemCalculations{9, 0, 0, 3, false}));
  // Field 40 fills the discount alone; the markup has its own field, 41.
  EXPECT_FALSE(i.markup.has_value());
}

TEST(ItemMessages, UnknownFieldsAreDropped) {
  // The unknown fields are number 4 in the item and number 9 inside its code, so skipping is
  // checked at two depths.
  const Item i = item_of(cat({vfield(4, 1), sfield(1, "n"), lfield(20, cat({vfield(9, 1), sfield(1, "5")}))}));
  Item expected;
  expected.name = "n";
  expected.code.emplace().item_code.emplace<1>("5");
  EXPECT_EQ(i, expected);
  // Encoding the decoded item gives the known fields only, with lengths that no longer count the
  // dropped ones.
  EXPECT_EQ(encode(one_item(i)), lfield(2, cat({sfield(1, "n"), lfield(20, sfield(1, "5"))})));
}

TEST(ItemMessages, FailuresCarryThePath) {
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
  const ByteVec bad_utf8 = bytes({0xC3, 0x28});
  struct Case {
    const char* name;
    ByteVec wire;
    const char* path;
  };
  // Paths name the oneof, not the chosen variant: a fault in code1 and one in the scan list both
  // pass through "ItemCode.item_code".
  const std::vector<Case> cases = {
      {"bad text in a scan", lfield(2, lfield(20, lfield(5, lfield(1, lfield(3, bad_utf8))))),
       "Scan.scan ScanList.scans ItemCode.item_code Item.code Doc.items"},
      {"code1 as a varint", lfield(2, lfield(20, vfield(1, 1))),
       "ItemCode.item_code Item.code Doc.items"},
      {"price length-delimited", lfield(2, sfield(2, "1")), "Item.price Doc.items"},
      {"section name", lfield(2, lfield(10, lfield(2, bad_utf8))),
       "Section.name Item.section Doc.items"},
      {"markup group", lfield(2, lfield(41, lfield(1, bad_utf8))),
       "Modifier.group Item.markup Doc.items"},
      {"calculations has_marking", lfield(2, lfield(100, sfield(5, ""))),
       "ItemCalculations.has_marking Item.calculations Doc.items"},
      {"payment currency", lfield(20, lfield(5, bad_utf8)), "Payment.currency Doc.payments"},
      {"payment sum", lfield(20, lfield(2, {})), "Payment.sum Doc.payments"},
      // A fault in the scan's own key adds no Scan pair.
      {"bad key inside a scan", lfield(2, lfield(20, lfield(5, lfield(1, bytes({0x07}))))),
       "ScanList.scans ItemCode.item_code Item.code Doc.items"},
      // Faults in a message's own length add the pair of the field holding it.
      {"section length past the end", lfield(2, cat({key(10, 2), bytes({0x02, 0x08})})),
       "Item.section Doc.items"},
      {"section body overruns", lfield(2, cat({key(10, 2), bytes({0x01, 0x08, 0x05})})),
       "Item.section Doc.items"},
  };
  // The case name is printed on a mismatch, and the loop goes on to the remaining cases.
  for (const auto& c : cases) EXPECT_EQ(failure_path(c.wire), c.path) << c.name;
}

}  // namespace
}  // namespace qel::messages
