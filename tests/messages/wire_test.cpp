#include <gtest/gtest.h>

#include <random>

#include "common/utf8.hpp"
#include "messages/schema.hpp"
#include "messages/shared.hpp"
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

// A top-level message holding the shared messages, as a request does.
struct Probe {
  std::optional<Context> context;
  std::optional<Header> header;
  Map<Text, int64_t, 2> change;
};

}  // namespace

void PrintTo(const PathEntry& e, std::ostream* os) { *os << e.message << '.' << e.field; }

template <>
struct Schema<Probe> {
  static constexpr std::string_view name = "Probe";
  static constexpr auto fields = std::make_tuple(field<1>("context", &Probe::context),
                                                 field<2>("header", &Probe::header),
                                                 field<21>("change", &Probe::change));
};

namespace {

DecodeError decode_fail(const ByteVec& in) {
  Probe p;
  auto s = decode_message(in.data(), in.size(), p);
  EXPECT_FALSE(s.ok());
  if (s.ok()) return {};
  return std::move(s).take_error();
}

TEST(WireEncode, HeaderAsField) {
  Probe p;
  p.header = Header{"A", "BYN", Timestamp{1'700'000'000, 0}, 5, std::nullopt};
  EXPECT_EQ(encode(p), bytes({0x12, 0x12, 0x0A, 0x01, 0x41, 0x12, 0x03, 0x42, 0x59, 0x4E, 0x1A, 0x06, 0x08,
                              0x80, 0xE2, 0xCF, 0xAA, 0x06, 0x20, 0x05}));
}

TEST(WireEncode, PresenceRules) {
  Header h;
  h.at = Timestamp{0, -1};
  EXPECT_EQ(encode(h), bytes({0x1A, 0x0B, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  h.at = Timestamp{};
  h.cashier_id = "";
  EXPECT_EQ(encode(h), bytes({0x1A, 0x00, 0x92, 0x03, 0x00}));
  EXPECT_EQ(encode(Header{}), ByteVec{});
}

TEST(WireEncode, Maps) {
  ShiftContext sc;
  sc.attrs["BYN"] = {100, 0};
  EXPECT_EQ(encode(sc), bytes({0x1A, 0x09, 0x0A, 0x03, 0x42, 0x59, 0x4E, 0x12, 0x02, 0x08, 0x64}));
  sc.attrs["BYN"] = {0, 0};
  EXPECT_EQ(encode(sc), bytes({0x1A, 0x05, 0x0A, 0x03, 0x42, 0x59, 0x4E}));
  sc.attrs.clear();
  sc.attrs[""] = {};
  EXPECT_EQ(encode(sc), bytes({0x1A, 0x00}));
  Probe p;
  p.change["BYN"] = 250;
  EXPECT_EQ(encode(p), bytes({0xAA, 0x01, 0x08, 0x0A, 0x03, 0x42, 0x59, 0x4E, 0x10, 0xFA, 0x01}));
}

// Map values equal to their default are left out between others, and the
// messages after them still get their own lengths.
TEST(WireEncode, DefaultMapValuesAmongOthersKeepLaterLengths) {
  Probe p;
  p.context = Context{};
  p.context->shift_ctx = ShiftContext{};
  p.context->shift_ctx->attrs = {{"A", {}}, {"B", {1, 0}}, {"C", {}}};
  p.context->shift_ctx->closed_at = Timestamp{2, 0};
  p.header = Header{};
  p.header->at = Timestamp{0, 3};
  const ByteVec attrs = cat({lfield(3, sfield(1, "A")), lfield(3, cat({sfield(1, "B"), lfield(2, vfield(1, 1))})),
                             lfield(3, sfield(1, "C"))});
  EXPECT_EQ(encode(p), cat({lfield(1, lfield(3, cat({lfield(2, vfield(1, 2)), attrs}))),
                            lfield(2, lfield(3, vfield(2, 3)))}));
}

TEST(WireDecode, MergesRepeatedMessagesAndReplacesMapValues) {
  const ByteVec entry1 = cat({sfield(1, "BYN"), lfield(2, vfield(1, 5))});
  const ByteVec entry2 = cat({sfield(1, "BYN"), lfield(2, vfield(2, 7))});
  const ByteVec entry3 = cat({sfield(1, "USD"), lfield(2, vfield(1, 9))});
  const ByteVec in = cat({lfield(1, lfield(3, lfield(3, entry1))),
                          lfield(1, cat({lfield(3, lfield(3, entry2)), lfield(3, lfield(3, entry3))}))});
  const Probe p = decode_ok<Probe>(in);
  const auto& attrs = p.context->shift_ctx->attrs;
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs.at("BYN"), (GeneralAttributes{0, 7}));  // replaced whole, not merged
  EXPECT_EQ(attrs.at("USD"), (GeneralAttributes{9, 0}));
}

TEST(WireDecode, FieldRules) {
  // An entry without key or value; a map sent with wire type 0 is still an entry.
  Probe p = decode_ok<Probe>(lfield(1, lfield(3, cat({lfield(3, {}), key(3, 0), bytes({0x03}), sfield(1, "X")}))));
  EXPECT_EQ(p.context->shift_ctx->attrs.at(""), GeneralAttributes{});
  EXPECT_EQ(p.context->shift_ctx->attrs.at("X"), GeneralAttributes{});
  // A timestamp at field 2 is the closing time.
  p = decode_ok<Probe>(lfield(1, lfield(3, lfield(2, {}))));
  EXPECT_TRUE(p.context->shift_ctx->closed_at.has_value());
  EXPECT_FALSE(p.context->shift_ctx->opened_at.has_value());
  // uint32 keeps the low 32 bits; unknown fixed32 is skipped; last value wins.
  p = decode_ok<Probe>(lfield(2, cat({vfield(4, 4'294'967'301ull), key(99, 5), bytes({1, 2, 3, 4}), sfield(1, "a"),
                               sfield(1, "b")})));
  EXPECT_EQ(p.header->number, 5u);
  EXPECT_EQ(p.header->cashier, "b");
  // Repeated texts keep their order; empty ones count.
  p = decode_ok<Probe>(lfield(1, cat({sfield(1, "BYN"), sfield(1, ""), sfield(1, "USD")})));
  EXPECT_EQ(p.context->currencies, (CurrencyList{"BYN", "", "USD"}));
  // int32 takes the low 32 bits of a ten-byte varint.
  p = decode_ok<Probe>(lfield(2, lfield(3, vfield(2, ~uint64_t{0}))));
  EXPECT_EQ(p.header->at->nanos, -1);
}

struct FailCase {
  const char* name;
  ByteVec input;
  std::string description;
  std::vector<PathEntry> path;
};

TEST(WireDecode, FailuresCarryDescriptionAndPath) {
  const std::vector<FailCase> cases = {
      {"TruncatedVarint", bytes({0x38, 0x80}), "invalid varint", {}},
      {"TenthVarintByteAboveOne", cat({key(7, 0), bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02})}),
       "invalid varint", {}},
      {"KeyAbove32Bits", test::varint(1ull << 32), "invalid key value: 4294967296", {}},
      {"WireType6", bytes({0x0E}), "invalid wire type value: 6", {}},
      {"WireType7", bytes({0x0F}), "invalid wire type value: 7", {}},
      {"TagZero", bytes({0x00}), "invalid tag value: 0", {}},
      {"UnopenedGroupEnd", bytes({0x3C}), "unexpected end group tag", {}},
      {"MismatchedGroupEnd", bytes({0x3B, 0x44}), "unexpected end group tag", {}},
      {"SkipPastEnd", bytes({0x39, 1, 2}), "buffer underflow", {}},
      {"ContextLengthPastEnd", bytes({0x0A, 0x05, 0x08}), "buffer underflow", {{"Probe", "context"}}},
      {"HeaderNumberFixed64",
       lfield(2, cat({key(4, 1), bytes({0, 0, 0, 0, 0, 0, 0, 0})})),
       "invalid wire type: SixtyFourBit (expected Varint)",
       {{"Header", "number"}, {"Probe", "header"}}},
      {"MessageAsVarint", bytes({0x10, 0x01}), "invalid wire type: Varint (expected LengthDelimited)",
       {{"Probe", "header"}}},
      {"InvalidUtf8", lfield(2, lfield(1, bytes({0xC0, 0x80}))),
       "invalid string value: data is not UTF-8 encoded", {{"Header", "cashier"}, {"Probe", "header"}}},
      {"NestedFieldOverrunsItsMessage", cat({bytes({0x12, 0x02, 0x20, 0x80}), bytes({0x01})}),
       "delimited length exceeded", {{"Probe", "header"}}},
      {"BadNanosDeepInContext", lfield(1, lfield(3, lfield(1, bytes({0x10, 0x80})))), "invalid varint",
       {{"Timestamp", "nanos"}, {"ShiftContext", "opened_at"}, {"Context", "shift_ctx"}, {"Probe", "context"}}},
      {"MapEntryAddsNoPair", lfield(1, lfield(3, lfield(3, lfield(2, bytes({0x08}))))), "invalid varint",
       {{"GeneralAttributes", "cash_in"}, {"ShiftContext", "attrs"}, {"Context", "shift_ctx"}, {"Probe", "context"}}},
      {"MapKeyWrongType", lfield(1, lfield(3, lfield(3, vfield(1, 1)))),
       "invalid wire type: Varint (expected LengthDelimited)",
       {{"ShiftContext", "attrs"}, {"Context", "shift_ctx"}, {"Probe", "context"}}},
  };
  for (const auto& c : cases) {
    const DecodeError e = decode_fail(c.input);
    EXPECT_EQ(e.description, c.description) << c.name;
    EXPECT_EQ(e.path, c.path) << c.name;
  }
}

// Unknown groups nested `depth` deep at the top level, the innermost holding `inner`.
ByteVec nested_groups(int depth, const ByteVec& inner) {
  ByteVec out;
  for (int i = 0; i < depth; ++i) out.push_back(0x3B);  // field 7, start group
  out.insert(out.end(), inner.begin(), inner.end());
  for (int i = 0; i < depth; ++i) out.push_back(0x3C);  // field 7, end group
  return out;
}

TEST(WireDecode, NestingBudgetOfSkippedGroups) {
  decode_ok<Probe>(nested_groups(100, {}));
  EXPECT_EQ(decode_fail(nested_groups(100, bytes({0x08, 0x01}))).description, "recursion limit reached");
  EXPECT_EQ(decode_fail(nested_groups(101, {})).description, "recursion limit reached");
  decode_ok<Probe>(nested_groups(99, bytes({0x08, 0x01})));
}

TEST(WireDecode, EveryTruncationOfAValidMessageFailsCleanly) {
  Probe p;
  p.context = Context{{"BYN"}, 5, ShiftContext{Timestamp{1, 2}, std::nullopt, {{"BYN", {3, 4}}}}, 1, 2, 3, 4};
  p.header = Header{"Кассир", "BYN", Timestamp{1'700'000'000, 5}, 7, "id"};
  const ByteVec full = encode(p);
  for (size_t n = 0; n < full.size(); ++n) {
    Probe q;
    const ByteVec prefix(full.begin(), full.begin() + static_cast<long>(n));
    (void)decode_message(prefix.data(), prefix.size(), q).ok();
  }
  const Probe back = decode_ok<Probe>(full);
  EXPECT_EQ(back.context, p.context);
  EXPECT_EQ(back.header, p.header);
}

TEST(Utf8, ValidatesScalarValues) {
  const auto ok = [](std::initializer_list<int> b) {
    const ByteVec v = bytes(b);
    return is_valid_utf8(v.data(), v.size());
  };
  EXPECT_TRUE(ok({'a', 0xD0, 0x90, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_FALSE(ok({0xC1, 0xBF}));              // overlong
  EXPECT_FALSE(ok({0xE0, 0x80, 0x80}));        // overlong
  EXPECT_FALSE(ok({0xED, 0xA0, 0x80}));        // surrogate
  EXPECT_FALSE(ok({0xF4, 0x90, 0x80, 0x80}));  // above U+10FFFF
  EXPECT_FALSE(ok({0xD0}));                    // truncated
  EXPECT_FALSE(ok({'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x80}));
  // Tails shorter than eight bytes after a whole ASCII run.
  EXPECT_TRUE(ok({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}));
  EXPECT_TRUE(ok({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xD0, 0x90, 'k'}));
  EXPECT_FALSE(ok({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0x80}));
  EXPECT_FALSE(ok({0xD0, 0x90, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0xD0}));
}

// Texts of up to sixteen bytes are settled inline: every length, with a stray
// continuation byte, a two-byte character or a cut one at each position, each
// text in a buffer of exactly its size.
TEST(Utf8, ShortTextsOfEveryLengthWithAHighByteAtEachPosition) {
  for (size_t n = 0; n <= 18; ++n) {
    const ByteVec ascii(n, 'a');
    EXPECT_TRUE(is_valid_utf8(ascii.data(), n)) << n;
    for (size_t i = 0; i < n; ++i) {
      ByteVec t = ascii;
      t[i] = 0x7F;
      EXPECT_TRUE(is_valid_utf8(t.data(), n)) << n << " DEL at " << i;
      t[i] = 0x80;
      EXPECT_FALSE(is_valid_utf8(t.data(), n)) << n << " stray at " << i;
      t[i] = 0xD0;  // the lead of a two-byte character: cut at the end, else completed
      if (i + 1 < n) t[i + 1] = 0x96;
      EXPECT_EQ(is_valid_utf8(t.data(), n), i + 1 < n) << n << " two-byte at " << i;
    }
  }
}

// The word-at-a-time checks agree with reading one character at a time, on
// texts pieced together from ASCII, characters of two to four bytes and
// ill-formed sequences, at every alignment to the words.
TEST(Utf8, AgreesWithTheCharacterByCharacterRule) {
  const std::vector<ByteVec> pieces = {
      bytes({'a'}),       bytes({' '}),        bytes({0xD0, 0x96}),       bytes({0xC2, 0x80}),
      bytes({0xDF, 0xBF}), bytes({0xE2, 0x82, 0xAC}), bytes({0xF0, 0x9F, 0x98, 0x80}), bytes({0x80}),
      bytes({0xC0, 0x80}), bytes({0xC1, 0xBF}), bytes({0xED, 0xA0, 0x80}), bytes({0xD0}),
      bytes({0xF8}),      bytes({0xD0, 0x96, 0x96})};
  const auto by_characters = [](const ByteVec& t) {
    for (size_t i = 0; i < t.size();) {
      const Utf8Step step = utf8_step(t.data() + i, t.size() - i);
      if (step.status != Utf8Step::Ok) return false;
      i += step.length;
    }
    return true;
  };
  std::mt19937 rng(7);
  size_t valid = 0;
  for (int round = 0; round < 20'000; ++round) {
    ByteVec t;
    const size_t count = rng() % 24;
    // Mostly well-formed texts, so that the ill-formed piece falls anywhere in a long one.
    const bool one_bad = rng() % 2 == 0;
    for (size_t k = 0; k < count; ++k) {
      const size_t pick = (one_bad && k + 1 == count) ? rng() % pieces.size() : rng() % 7;
      t.insert(t.end(), pieces[pick].begin(), pieces[pick].end());
    }
    const bool expected = by_characters(t);
    valid += expected;
    ASSERT_EQ(is_valid_utf8(t.data(), t.size()), expected) << round;
  }
  EXPECT_GT(valid, 5'000u);
  EXPECT_LT(valid, 18'000u);
}

// Keys of one, two and three bytes, and length prefixes that just fit or
// overrun by one byte, with bytes to spare after them and at the very end.
TEST(Wire, KeysAndLengthsNearAndFarFromTheEnd) {
  for (uint32_t number : {1u, 15u, 16u, 2047u, 2048u, (1u << 29) - 1}) {
    for (uint32_t wt = 0; wt <= 5; ++wt) {
      const ByteVec alone = key(number, wt);
      const ByteVec padded = cat({alone, ByteVec(10, 0)});
      for (const ByteVec* in : {&alone, &padded}) {
        Reader r{in->data(), in->data() + in->size()};
        uint32_t got = 0;
        WireType got_wt{};
        ASSERT_TRUE(DecodeResult(read_key(r, got, got_wt)).ok()) << number;
        EXPECT_EQ(got, number);
        EXPECT_EQ(got_wt, static_cast<WireType>(wt)) << number;
        EXPECT_EQ(r.p, in->data() + alone.size()) << number;
      }
    }
  }
  const std::vector<std::pair<ByteVec, std::string>> bad_keys = {
      {bytes({0x86, 0x01, 0x00}), "invalid wire type value: 6"},
      {bytes({0xFF, 0x7F, 0x00}), "invalid wire type value: 7"},
      {bytes({0x80, 0x00, 0x00}), "invalid tag value: 0"},
      {bytes({0x80}), "invalid varint"},
  };
  for (const auto& [in, description] : bad_keys) {
    Reader r{in.data(), in.data() + in.size()};
    uint32_t number;
    WireType wt;
    DecodeResult res(read_key(r, number, wt));
    ASSERT_FALSE(res.ok()) << description;
    EXPECT_EQ(res.error().description, description);
  }
  for (size_t len : {size_t{0}, size_t{1}, size_t{127}, size_t{128}, size_t{300}, size_t{16383}, size_t{16384}}) {
    for (size_t body : {len, len + 5, len - 1}) {
      if (body > len + 5) continue;  // no body one short of an empty value
      const ByteVec in = cat({test::varint(len), ByteVec(body, 'x')});
      Reader r{in.data(), in.data() + in.size()};
      size_t got = 0;
      DecodeResult res(read_length(r, got));
      if (body < len) {
        ASSERT_FALSE(res.ok()) << len;
        EXPECT_EQ(res.error().description, "buffer underflow") << len;
      } else {
        ASSERT_TRUE(res.ok()) << len;
        EXPECT_EQ(got, len);
        EXPECT_EQ(r.p, in.data() + in.size() - body);
      }
    }
  }
}

// Every length of varint reads the same with ten bytes at hand and at the very
// end of the input.
TEST(Wire, VarintsOfEveryLengthNearAndFarFromTheEnd) {
  for (int bits = 0; bits <= 64; ++bits) {
    const uint64_t v = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1 + (bits % 3);
    const ByteVec alone = test::varint(v);
    const ByteVec padded = cat({alone, ByteVec(10, 0)});
    for (const ByteVec* in : {&alone, &padded}) {
      Reader r{in->data(), in->data() + in->size()};
      uint64_t out = 0;
      ASSERT_TRUE(DecodeResult(read_varint(r, out)).ok()) << bits;
      EXPECT_EQ(out, v) << bits;
      EXPECT_EQ(r.p, in->data() + alone.size()) << bits;
    }
  }
}

// The count that sizes a list of messages: every occurrence of field 2 from
// the first one's value on, stepping over other fields, and never past the end
// or anything it cannot step over.
TEST(Wire, CountOfOccurrencesSizingAList) {
  struct Case {
    const char* name;
    ByteVec rest;  // what follows the key of the first occurrence
    size_t count;
  };
  const ByteVec first = bytes({0x02, 0x08, 0x01});
  const std::vector<Case> cases = {
      {"OneAlone", first, 1},
      {"OthersBetween",
       cat({first, vfield(1, 300), lfield(2, {}), bytes({0x19, 1, 2, 3, 4, 5, 6, 7, 8}),
            bytes({0x1D, 1, 2, 3, 4}), sfield(5, "x"), lfield(2, {0x08, 0x01})}),
       3},
      {"StopsAtAGroup", cat({first, bytes({0x1B, 0x1C}), lfield(2, {})}), 1},
      {"StopsAtATruncatedValue", cat({first, lfield(2, {}), bytes({0x12, 0x05, 0x00})}), 2},
      {"StopsAtATruncatedKey", cat({first, bytes({0x92})}), 1},
      {"FirstPastTheEnd", bytes({0x05, 0x00}), 0},
      {"Empty", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count_occurrences(c.rest.data(), c.rest.data() + c.rest.size(), 0x12), c.count) << c.name;
  }
  // The end given bounds the count: the enclosing message ends before the third.
  const ByteVec three = cat({first, lfield(2, {}), lfield(2, {})});
  EXPECT_EQ(count_occurrences(three.data(), three.data() + three.size() - 2, 0x12), 2u);
}

}  // namespace
}  // namespace qel::messages
