// The sale messages on the wire: the byte forms of the computed sums and the
// receipt's own fields, how occurrences merge, and the error paths.
#include "messages/sale.hpp"

#include <gtest/gtest.h>

#include "support/codec.hpp"
#include "support/wire_builder.hpp"

namespace qel::messages {
namespace {

using test::bytes;
using test::ByteVec;
using test::cat;
using test::decode_ok;
using test::encode;
using test::lfield;
using test::sfield;
using test::vfield;

const ByteVec kBYN = bytes({0x42, 0x59, 0x4E});

TEST(SaleMessages, EncodedForms) {
  struct Case {
    const char* name;
    ByteVec got;
    ByteVec expected;
  };
  SaleCalculations cheque;
  cheque.cheque = SaleCalculationsSums{0, 0, 100};
  SaleCalculations payments;
  payments.payments["BYN"] = {100, 0, 0, 0};
  SaleCalculations zero_payments;
  zero_payments.payments["BYN"] = {};
  SaleCalculations taxes;
  taxes.taxes["20"] = 200;
  Sale restaurant;
  restaurant.restaurant_information = RestaurantInformation{"A1", 7, 3, 0};
  Sale empty_restaurant;
  empty_restaurant.restaurant_information.emplace();
  Sale third_party;
  third_party.tp_tax_number = 123'456'789;
  Sale zero_third_party;
  zero_third_party.tp_tax_number = 0;
  Sale change;
  change.change["BYN"] = 250;
  Sale calculations;
  calculations.calculations.emplace();
  SaleResponse total;
  total.total = 1200;
  SaleResponse empty_response;  // total 0: no field 6; field 5 never
  const std::vector<Case> cases = {
      {"Cheque", encode(cheque), bytes({0x0A, 0x02, 0x18, 0x64})},
      {"PaymentsEntry", encode(payments),
       cat({bytes({0x1A, 0x09, 0x0A, 0x03}), kBYN, bytes({0x12, 0x02, 0x08, 0x64})})},
      {"PaymentsEntryAllZero", encode(zero_payments), cat({bytes({0x1A, 0x05, 0x0A, 0x03}), kBYN})},
      {"TaxesEntry", encode(taxes),
       bytes({0x22, 0x07, 0x0A, 0x02, 0x32, 0x30, 0x10, 0xC8, 0x01})},
      {"RestaurantInformation", encode(restaurant),
       bytes({0x2A, 0x0A, 0x0A, 0x02, 0x41, 0x31, 0x10, 0x07, 0x18, 0x03, 0x20, 0x00})},
      {"RestaurantInformationDefault", encode(empty_restaurant), bytes({0x2A, 0x00})},
      {"ThirdPartyNumber", encode(third_party), bytes({0x18, 0x95, 0x9A, 0xEF, 0x3A})},
      {"ThirdPartyNumberZero", encode(zero_third_party), bytes({0x18, 0x00})},
      {"Change", encode(change),
       cat({bytes({0xAA, 0x01, 0x08, 0x0A, 0x03}), kBYN, bytes({0x10, 0xFA, 0x01})})},
      {"EmptyCalculations", encode(calculations), bytes({0xA2, 0x06, 0x00})},
      {"ResponseTotal", encode(total), bytes({0x30, 0xB0, 0x09})},
      {"ResponseEmpty", encode(empty_response), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(SaleMessages, Decoding) {
  const ByteVec header_a = lfield(1, sfield(1, "A"));
  const ByteVec header_byn = lfield(1, sfield(2, "BYN"));

  // The third-party number keeps the low 32 bits; unknown fields 4 and 50 are
  // skipped and gone from the echo.
  const auto sale = decode_ok<SaleRequest>(lfield(
      2, cat({header_a, vfield(3, (uint64_t{1} << 32) + 123'456'789), vfield(4, 9),
              sfield(50, "x"), header_byn})));
  ASSERT_TRUE(sale.doc);
  EXPECT_EQ(sale.doc->tp_tax_number, 123'456'789u);
  // Two headers merge: the cashier of the first stays.
  EXPECT_EQ(sale.doc->header, (Header{"A", "BYN", std::nullopt, 0, std::nullopt}));
  EXPECT_EQ(encode(*sale.doc),
            cat({lfield(1, cat({sfield(1, "A"), sfield(2, "BYN")})), bytes({0x18, 0x95, 0x9A, 0xEF, 0x3A})}));

  // A change key that comes again keeps the second value; an entry without a
  // value holds 0; an entry of wire type 0 is still read as an entry.
  const ByteVec change = cat({lfield(21, cat({sfield(1, "BYN"), vfield(2, 1)})),
                              lfield(21, cat({sfield(1, "BYN"), vfield(2, 2)})),
                              lfield(21, sfield(1, "USD")), test::key(21, 0),
                              test::varint(7), sfield(1, "EUR"), vfield(2, 3)});
  const auto changed = decode_ok<SaleRequest>(lfield(2, change));
  EXPECT_EQ(changed.doc->change, (MoneyMap{{"BYN", 2}, {"EUR", 3}, {"USD", 0}}));

  // Payments: one fresh element per occurrence. Calculations: the sums of two
  // occurrences merge; a payments entry replaces an earlier one whole, while
  // its value merges within one entry.
  const ByteVec calcs = cat({
      lfield(1, vfield(3, 100)),
      lfield(1, vfield(1, 5)),
      lfield(3, cat({sfield(1, "BYN"), lfield(2, vfield(1, 9))})),
      lfield(3, cat({sfield(1, "BYN"), lfield(2, vfield(2, 4)), lfield(2, vfield(4, 1))})),
  });
  const auto computed = decode_ok<SaleRequest>(
      lfield(2, cat({lfield(20, vfield(2, 1)), lfield(20, vfield(1, 1)), lfield(100, calcs)})));
  ASSERT_EQ(computed.doc->payments.size(), 2u);
  EXPECT_EQ(computed.doc->payments[0].sum, 1);
  EXPECT_EQ(computed.doc->payments[1].type_id, 1u);
  ASSERT_TRUE(computed.doc->calculations);
  EXPECT_EQ(computed.doc->calculations->cheque, (SaleCalculationsSums{5, 0, 100}));
  EXPECT_FALSE(computed.doc->calculations->items);
  EXPECT_EQ(computed.doc->calculations->payments.at("BYN"), (SalePaymentsCalculations{0, 4, 0, 1}));

  // Restaurant information present with defaults keeps `place` absent.
  const auto restaurant = decode_ok<SaleRequest>(lfield(2, lfield(5, {})));
  EXPECT_EQ(restaurant.doc->restaurant_information, RestaurantInformation{});
}

TEST(SaleMessages, DecodingFailuresAndTheirPaths) {
  const std::vector<test::DecodeFailure> cases = {
      {"ThirdPartyAsText",
       lfield(2, sfield(3, "1")),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"Sale", "tp_tax_number"}, {"SaleRequest", "doc"}}},
      {"CardAsText",
       lfield(2, lfield(100, lfield(3, cat({sfield(1, "BYN"), lfield(2, sfield(2, "x"))})))),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"SalePaymentsCalculations", "card"},
        {"SaleCalculations", "payments"},
        {"Sale", "calculations"},
        {"SaleRequest", "doc"}}},
      // Values that the sale replaces still have to decode.
      {"MalformedTaxesEntry",
       lfield(2, lfield(100, lfield(4, cat({sfield(1, "20"), sfield(2, "x")})))),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"SaleCalculations", "taxes"}, {"Sale", "calculations"}, {"SaleRequest", "doc"}}},
      {"RestaurantPlaceAsText",
       lfield(2, lfield(5, sfield(4, ""))),
       "invalid wire type: LengthDelimited (expected Varint)",
       {{"RestaurantInformation", "place"}, {"Sale", "restaurant_information"}, {"SaleRequest", "doc"}}},
      {"ItemsSumsAsVarint",
       lfield(2, lfield(100, vfield(2, 1))),
       "invalid wire type: Varint (expected LengthDelimited)",
       {{"SaleCalculations", "items"}, {"Sale", "calculations"}, {"SaleRequest", "doc"}}},
      {"ChangeKeyNotUtf8",
       lfield(2, lfield(21, lfield(1, {0xFF}))),
       "invalid string value: data is not UTF-8 encoded",
       {{"Sale", "change"}, {"SaleRequest", "doc"}}},
  };
  test::expect_failures<SaleRequest>(cases);
}

}  // namespace
}  // namespace qel::messages
