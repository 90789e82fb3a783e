/*
 * Exercises the field codecs that documents are built from: amounts, date-times, fixed-width
 * texts, the currency and the header that joins several of them. The usual path writes a value
 * with a BitWriter, compares the bytes with a hex fixture and reads them back through a BitReader.
 * Where reading is looser than writing, or loses something, the tables give the two directions
 * separately. Refused amounts, date-times and currencies must leave the writer empty, so a failure
 * puts no partial field on the wire.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "converter/amount.hpp"
#include "converter/currency.hpp"
#include "converter/encoding.hpp"
#include "converter/header.hpp"
#include "converter/hex.hpp"
#include "converter/processors/date_time.hpp"
#include "converter/texts.hpp"

namespace qel::converter {
namespace {

using testing::bytes_of;
using testing::cat;
using testing::hex;
using testing::zeros;

// Gives the callable a fresh writer and returns what it wrote. An ASSERT inside a lambda passed
// here leaves just the lambda, so the caller's comparison of the bytes still runs.
template <class F>
std::vector<uint8_t> written(F&& write) {
  BitWriter w;
  write(w);
  return std::move(w).take_bytes();
}

// ---- amounts ---------------------------------------------------------------

struct AmountCase {
  // Counted in hundredths: 12345 stands for 123 units and 45 hundredths.
  uint64_t amount;
  bool sign;
  const char* wire;
};

TEST(ConverterAmount, WritesAndReadsBack) {
  // The layout is one sign bit, 39 bits of units and 8 bits of hundredths. For 99 with the sign
  // set that gives 80 00 00 00 00 63: no units, and 63 hex for 99. A zero amount drops the sign,
  // so both zero cases produce the same bytes. The largest amount fills all 39 unit bits and has
  // 99 hundredths.
  const AmountCase cases[] = {
      {12345, true, "80 00 00 00 7B 2D"},
      {12345, false, "00 00 00 00 7B 2D"},
      {0, true, "00 00 00 00 00 00"},
      {0, false, "00 00 00 00 00 00"},
      {100, false, "00 00 00 00 01 00"},
      {99, true, "80 00 00 00 00 63"},
      {kAmountLimit, false, "7F FF FF FF FF 63"},
      {kAmountLimit, true, "FF FF FF FF FF 63"},
  };
  for (const auto& c : cases) {
    BitWriter w;
    ASSERT_TRUE(amount_write(w, DocAmount{c.amount}, c.sign).ok());
    const auto bytes = std::move(w).take_bytes();
    EXPECT_EQ(bytes, hex(c.wire)) << c.amount;
    BitReader r(bytes);
    // The sign is not part of the value read back, so both signed and unsigned forms of an amount
    // compare equal here.
    EXPECT_EQ(amount_read(r).value(), DocAmount{c.amount}) << c.wire;
  }
}

TEST(ConverterAmount, ReaderIgnoresSignAndAcceptsHundredthsAbove99) {
  // The reader computes units * 100 + hundredths without checking the last byte, so 00 units with
  // FF reads as 255. The third case therefore yields a value above kAmountLimit, one that
  // amount_write would refuse.
  const std::pair<const char*, uint64_t> cases[] = {
      {"00 00 00 00 00 FF", 255},
      {"80 00 00 00 7B 2D", 12345},
      {"FF FF FF FF FF FF", 0x7FFFFFFFFFull * 100 + 255},
  };
  for (const auto& [wire, value] : cases) {
    const auto bytes = hex(wire);
    BitReader r(bytes);
    EXPECT_EQ(amount_read(r).value(), DocAmount{value}) << wire;
  }
}

TEST(ConverterAmount, AboveTheLargestAmountIsRefusedNotTruncated) {
  // The first value is the smallest one refused; the other two are far larger, so a cut to 39 bits
  // would turn them into unrelated amounts.
  for (uint64_t amount : {kAmountLimit + 1, uint64_t{1} << 62, ~uint64_t{0}}) {
    BitWriter w;
    auto st = amount_write(w, DocAmount{amount}, false);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, CodecErrorKind::InvalidParam);
    // Nothing may have been written, not even the sign bit: the range has to be checked before the
    // first write.
    EXPECT_EQ(w.bit_size(), 0u);
  }
}

TEST(ConverterAmount, TruncationReportsThePartThatFailed) {
  const auto full = hex("80 00 00 00 7B 2D");
  // Each pair is the input length in bytes and the width reported. With no input the sign bit
  // fails; with 1 to 4 bytes the sign is read but at most 31 bits remain for the 39-bit units;
  // with 5 bytes the units are complete and the hundredths fail.
  const std::pair<size_t, uint32_t> cases[] = {{0, 1}, {1, 39}, {4, 39}, {5, 8}};
  for (const auto& [len, bits] : cases) {
    BitReader r(std::span<const uint8_t>(full).first(len));
    EXPECT_EQ(amount_read(r).error(), CodecError::incomplete(bits)) << len;
  }
}

// ---- date-times ------------------------------------------------------------

TEST(ConverterDateTime, WritesTheCivilFields) {
  const DocDateTime at{2026, 3, 15, 14, 5, 9};
  BitWriter w;
  ASSERT_TRUE(date_time_write(w, at).ok());
  const auto bytes = std::move(w).take_bytes();
  // The order is month, day, year, hour, minute, second, one byte each. The year is stored as its
  // distance from 2000, so 2026 becomes 26, or 1A.
  EXPECT_EQ(bytes, hex("03 0F 1A 0E 05 09"));
  BitReader r(bytes);
  EXPECT_EQ(date_time_read(r).value(), at);
}

TEST(ConverterDateTime, ConvertsFromAndToCalendarDateTimes) {
  // 2026-03-15 14:05:09.5
  const DateTime t{days_from_civil(2026, 3, 15), 14 * 3600 + 5 * 60 + 9, 500'000'000};
  // The wire has no room for parts of a second, so the half second is dropped here, and converting
  // back gives zero in its place.
  const DocDateTime at = DocDateTime::from_date_time(t);
  EXPECT_EQ(at, (DocDateTime{2026, 3, 15, 14, 5, 9}));
  EXPECT_EQ(at.to_date_time(), (DateTime{t.days, t.secs, 0}));
}

struct DateReadCase {
  const char* wire;
  std::optional<DocDateTime> value;  // or the error text
  const char* error;
};

TEST(ConverterDateTime, ReaderChecksTheDateBeforeTheTime) {
  // Bytes run month, day, year, hour, minute, second. Several rows pair a bad date with the time
  // FF FF FF and still expect the date error, which fixes the order of the checks. The year byte
  // is not limited to near dates: FF is accepted as 2255.
  const DateReadCase cases[] = {
      {"02 1D 18 00 00 00", DocDateTime{2024, 2, 29, 0, 0, 0}, nullptr},
      {"02 1D 00 17 3B 3B", DocDateTime{2000, 2, 29, 23, 59, 59}, nullptr},
      {"01 01 00 00 00 00", DocDateTime{2000, 1, 1, 0, 0, 0}, nullptr},
      {"0C 1F FF 00 00 00", DocDateTime{2255, 12, 31, 0, 0, 0}, nullptr},
      {"02 1D 64 00 00 00", std::nullopt, "Invalid date"},  // 2100 is no leap year
      {"02 1D 19 00 00 00", std::nullopt, "Invalid date"},
      {"00 01 1A FF FF FF", std::nullopt, "Invalid date"},  // month 0, bad time too
      {"01 00 1A FF FF FF", std::nullopt, "Invalid date"},  // day 0
      {"04 1F 1A FF FF FF", std::nullopt, "Invalid date"},  // 31 April
      {"0D 01 1A FF FF FF", std::nullopt, "Invalid date"},  // month 13
      {"01 20 1A 00 00 00", std::nullopt, "Invalid date"},  // day 32
      {"01 01 1A 18 00 00", std::nullopt, "Invalid time"},  // 24:00:00
      {"01 01 1A 17 3B 3C", std::nullopt, "Invalid time"},  // 23:59:60
      {"01 01 1A 17 3C 00", std::nullopt, "Invalid time"},
  };
  for (const auto& c : cases) {
    const auto bytes = hex(c.wire);
    BitReader r(bytes);
    auto got = date_time_read(r);
    if (c.value) {
      ASSERT_TRUE(got.ok()) << c.wire << ": " << to_string(got.error());
      EXPECT_EQ(got.value(), *c.value);
      // A value that was accepted must also write back to the very same bytes, so reader and
      // writer agree on the limits at both ends of the range.
      BitWriter w;
      ASSERT_TRUE(date_time_write(w, *c.value).ok());
      EXPECT_EQ(std::move(w).take_bytes(), bytes);
    } else {
      ASSERT_FALSE(got.ok()) << c.wire;
      EXPECT_EQ(got.error(), CodecError::invalid_param(c.error)) << c.wire;
    }
  }
}

TEST(ConverterDateTime, TruncatedReadIsIncompleteByte) {
  const auto bytes = hex("03 0F 1A 0E 05");
  BitReader r(bytes);
  // Five of the six bytes are there. The fields are read byte by byte, so the error names the 8
  // bits of the missing second, not the 48 of the whole field.
  EXPECT_EQ(date_time_read(r).error(), CodecError::incomplete(8));
}

TEST(ConverterDateTime, WriterRefusesWhatTheFieldCannotHold) {
  // 1999 and 2256 lie just outside the years that one byte can hold and get a message with the
  // year in it. The year 2100 fits the byte, so its 29 February fails as a date instead.
  const std::pair<DocDateTime, const char*> cases[] = {
      {{1999, 12, 31, 23, 59, 59}, "Year out of range: 1999"},
      {{2256, 1, 1, 0, 0, 0}, "Year out of range: 2256"},
      {{2100, 2, 29, 0, 0, 0}, "Invalid date"},
      {{2026, 13, 1, 0, 0, 0}, "Invalid date"},
      {{2026, 1, 1, 24, 0, 0}, "Invalid time"},
  };
  for (const auto& [at, text] : cases) {
    BitWriter w;
    auto st = date_time_write(w, at);
    ASSERT_FALSE(st.ok()) << text;
    EXPECT_EQ(st.error(), CodecError::invalid_param(text));
    // Date and time are both checked before the first byte goes out: the last case has a valid
    // date, yet even its month must not be written.
    EXPECT_EQ(w.bit_size(), 0u);
  }
}

// ---- texts -----------------------------------------------------------------

TEST(ConverterTexts, EmbeddedWindows1251TableMatchesTheIndex) {
  // Compares the built-in table with the published index file, in both directions. QEL_VECTORS_DIR
  // has to be defined as a string literal by the build, since it is joined to the file name.
  std::ifstream in(std::string(QEL_VECTORS_DIR) + "/index-windows-1251.txt");
  ASSERT_TRUE(in) << "index file missing";
  std::string line;
  int entries = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned pointer = 0;
    std::string cp_text;
    fields >> pointer >> cp_text;
    const auto cp = static_cast<uint32_t>(std::stoul(cp_text, nullptr, 16));
    // Pointers count from the first byte above ASCII: pointer 0 is byte 80 hex and pointer 127 is
    // byte FF.
    const uint8_t byte = static_cast<uint8_t>(0x80 + pointer);
    std::string utf8;
    append_utf8(utf8, cp);
    EXPECT_EQ(decode_windows1251(std::span(&byte, 1)), utf8) << pointer;
    EXPECT_EQ(encode_windows1251(utf8), std::string(1, static_cast<char>(byte))) << pointer;
    ++entries;
  }
  // Without this count an empty or shortened index file would pass, because the loop would simply
  // compare fewer rows.
  EXPECT_EQ(entries, 128);
}

// Runs of ASCII and Cyrillic of every length and at every offset, with
// characters the runs do not hold between them, encode as their characters
// one by one do; the bytes after the encoded ones stay zero.
TEST(ConverterTexts, Windows1251MixedRunsEncodeCharacterByCharacter) {
  // The pieces mix ASCII, Cyrillic that windows-1251 holds, characters it lacks (U+0400, U+00E9,
  // U+2713) and a lone lead byte. No piece starts with a continuation byte, so joining them never
  // completes the lone D0 into a character.
  const std::string pieces[] = {"a", "Ж", "ё", "\u0400", "\u00E9", "\u2713", "\xD0", " 3,2% 1 ", "Хлеб"};
  std::vector<std::string> texts = {"Молоко 3,2% 1 л", "Хлеб пшеничный нарезной"};
  for (const auto& a : pieces)
    for (const auto& b : pieces)
      for (const auto& c : pieces) texts.push_back(a + b + c + a + b + c + a);
  for (const auto& text : texts) {
    std::string one_by_one;
    for (size_t i = 0; i < text.size();) {
      // A character is its first byte plus the continuation bytes (10xxxxxx) after it. A lone D0
      // has none and so is encoded by itself, as it must be inside the whole text.
      size_t n = 1;
      while (i + n < text.size() && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
      one_by_one += encode_windows1251(text.substr(i, n));
      i += n;
    }
    // The 16 spare bytes show whether an encoder that works on several characters at once stores
    // beyond the length it returns.
    std::vector<uint8_t> out(one_by_one.size() + 16, 0);
    const size_t n = encode_windows1251_into(text, out);
    ASSERT_EQ(n, one_by_one.size()) << text;
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)), one_by_one)
        << text;
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(n), out.end()),
              std::vector<uint8_t>(16, 0))
        << text;
  }
}

// The text read back has its own member because cutting, character references and byte-order marks
// make it differ from the text written.
struct Win1251Case {
  const char* name;
  std::string text;
  size_t width;
  std::vector<uint8_t> wire;
  std::string read_back;
};

TEST(ConverterTexts, Windows1251FieldsWriteAndReadBack) {
  const std::string check = "\u2713";  // outside windows-1251: "&#10003;"
  // Characters outside the page become decimal references, and the cut to the width comes
  // afterwards and may split one: 45 letters leave 5 bytes of "&#10003;", which is "&#100". The
  // literal "\xD0" "A" is split because a hex escape would otherwise take the A as another digit.
  // In the byte-order-mark cases the zero fill is decoded too: 16 zero bytes make 8 NUL characters
  // in UTF-16.
  const Win1251Case cases[] = {
      {"cyrillic", "Иванов", 20, cat({hex("C8 E2 E0 ED EE E2"), zeros(14)}), "Иванов"},
      {"empty", "", 20, zeros(20), ""},
      {"exactly the width", "ABCDEFGHIJKLMNOPQRST", 20, bytes_of("ABCDEFGHIJKLMNOPQRST"),
       "ABCDEFGHIJKLMNOPQRST"},
      {"cut to the width", "ABCDEFGHIJKLMNOPQRSTUV", 20, bytes_of("ABCDEFGHIJKLMNOPQRST"),
       "ABCDEFGHIJKLMNOPQRST"},
      {"reference", "a" + check, 50, cat({bytes_of("a&#10003;"), zeros(41)}), "a&#10003;"},
      {"reference cut at the 50th byte", std::string(45, 'x') + check, 50,
       bytes_of(std::string(45, 'x') + "&#100"), std::string(45, 'x') + "&#100"},
      {"two-byte character outside the page", "a\u00E9", 20, cat({bytes_of("a&#233;"), zeros(13)}),
       "a&#233;"},
      {"two-byte lead without its second byte", "\xD0" "A\xD0", 20,
       cat({bytes_of("&#65533;A&#65533;"), zeros(3)}), "&#65533;A&#65533;"},
      {"trailing NULs lost, inner kept", std::string("a\0b\0\0", 5), 20,
       cat({hex("61 00 62"), zeros(17)}), std::string("a\0b", 3)},
      // Names whose windows-1251 form starts with a byte-order mark.
      {"FF FE sniffs UTF-16LE", "яюАБ", 20, cat({hex("FF FE C0 C1"), zeros(16)}),
       "\uC1C0" + std::string(8, '\0')},
      {"FE FF sniffs UTF-16BE", "юяАБ", 20, cat({hex("FE FF C0 C1"), zeros(16)}),
       "\uC0C1" + std::string(8, '\0')},
      {"EF BB BF sniffs UTF-8", "п»їAB", 20, cat({hex("EF BB BF 41 42"), zeros(15)}), "AB"},
  };
  for (const auto& c : cases) {
    BitWriter w;
    windows1251_text_write(w, c.text, c.width);
    const auto bytes = std::move(w).take_bytes();
    EXPECT_EQ(bytes, c.wire) << c.name;
    BitReader r(bytes);
    // The reader drops trailing NULs after decoding, so the ones listed in read_back are trimmed
    // before the comparison. NULs followed by other text stay.
    std::string expected = c.read_back;
    while (!expected.empty() && expected.back() == '\0') expected.pop_back();
    EXPECT_EQ(windows1251_text_read(r, c.width).value(), expected) << c.name;
  }
}

TEST(ConverterTexts, ByteOrderMarkDecodingReplacesMalformedInput) {
  // A mark selects the decoder and does not appear in the result. After a lone lead surrogate the
  // next unit is decoded afresh, so 41 00 still gives A. The pair D83D DE00 gives 10000 + (3D <<
  // 10) + 200 = 1F600, all in hex. The last row has no mark and is read as windows-1251, where
  // byte 98 maps to U+0098.
  const std::pair<const char*, std::string> cases[] = {
      {"FF FE 41", "\uFFFD"},                     // odd byte after the mark
      {"FF FE 00 D8 41 00", "\uFFFD" "A"},        // lone lead surrogate, then A
      {"FF FE 00 DC", "\uFFFD"},                  // lone trail surrogate
      {"FF FE 3D D8 00 DE", "\U0001F600"},        // surrogate pair
      {"FE FF D8 3D", "\uFFFD"},                  // lead surrogate at the end
      {"FE FF D8 3D 41", "\uFFFD"},               // and an odd byte: one error
      {"EF BB BF E2 9C", "\uFFFD"},               // truncated UTF-8
      {"EF BB BF C0 41", "\uFFFD" "A"},
      {"98 C0", "\u0098\u0410"},
  };
  for (const auto& [wire, text] : cases) {
    EXPECT_EQ(decode_with_bom_sniffing(hex(wire)), text) << wire;
  }
}

TEST(ConverterTexts, Utf8FieldsCutAndReplace) {
  // 255 ASCII bytes and a two-byte character: the cut keeps its first byte.
  const std::string long_text = std::string(255, 'a') + "\u0416";
  BitWriter w;
  text256_write(w, long_text);
  // An absent text writes nothing at all, not a field of zeros; the total of 256 + 64 bytes below
  // depends on that.
  text64_write(w, std::nullopt);
  text64_write(w, std::string("\xEF\xBB\xBFz\0", 5));
  const auto bytes = std::move(w).take_bytes();
  ASSERT_EQ(bytes.size(), 256u + 64u);
  EXPECT_EQ(bytes[255], 0xD0);

  BitReader r(bytes);
  // The D0 left over from the cut character is no valid UTF-8 by itself and reads as one U+FFFD.
  EXPECT_EQ(text256_read(r).value(), std::string(255, 'a') + "\uFFFD");
  EXPECT_EQ(text64_read(r).value(), "\uFEFFz");  // no byte-order-mark sniffing
  // Both fields are used up by now. Texts report a missing byte, 8 bits, rather than the width of
  // the whole field.
  EXPECT_EQ(text64_read(r).error(), CodecError::incomplete(8));
}

TEST(ConverterTexts, Utf8DecodingReplacesEachMaximalSubpart) {
  // Bytes that form the start of a valid sequence are replaced together, so E2 9C gives one
  // U+FFFD. After ED the byte A0 is not allowed, nor is 90 after F4, so there each byte is
  // replaced on its own.
  const std::pair<const char*, std::string> cases[] = {
      {"41 FF 42", "A\uFFFD" "B"},
      {"E2 9C 41", "\uFFFD" "A"},          // truncated three-byte sequence, one U+FFFD
      {"ED A0 80", "\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"F0 9F 98 80", "\U0001F600"},
      {"F4 90 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"C2", "\uFFFD"},
  };
  for (const auto& [wire, text] : cases) EXPECT_EQ(decode_utf8_lossy(hex(wire)), text) << wire;
}

// ---- currency --------------------------------------------------------------

TEST(ConverterCurrency, WritesExactlyThreeUtf8Bytes) {
  EXPECT_EQ(written([](BitWriter& w) { ASSERT_TRUE(currency_write(w, "BYN").ok()); }),
            hex("42 59 4E"));
  // The length is counted in bytes: "БЕЛ" has three letters but six bytes. FF FF FF has the right
  // length and fails because it is not UTF-8.
  for (const std::string bad : {"BY", "БЕЛ", "BYNN", "", "\xFF\xFF\xFF"}) {
    BitWriter w;
    auto st = currency_write(w, bad);
    ASSERT_FALSE(st.ok()) << bad;
    EXPECT_EQ(st.error(), CodecError::invalid_param("Invalid currency name"));
    EXPECT_EQ(w.bit_size(), 0u);
  }
}

TEST(ConverterCurrency, ReaderRequiresValidUtf8) {
  // The text may be any three bytes of valid UTF-8, so a single three-byte character or a trailing
  // NUL is accepted. A sequence broken by a wrong byte is "invalid", with the count of bytes that
  // belonged to it: 2 for F0 9F 41. One that runs into the end of the field is "incomplete".
  const std::pair<const char*, Result<std::string, CodecError>> cases[] = {
      {"42 59 4E", std::string("BYN")},
      {"42 59 00", std::string("BY\0", 3)},
      {"E2 82 AC", std::string("\u20AC")},
      {"42 FF 4E", Err{CodecError::parse("invalid utf-8 sequence of 1 bytes from index 1")}},
      {"E2 41 41", Err{CodecError::parse("invalid utf-8 sequence of 1 bytes from index 0")}},
      {"F0 9F 41", Err{CodecError::parse("invalid utf-8 sequence of 2 bytes from index 0")}},
      {"42 59 D0", Err{CodecError::parse("incomplete utf-8 byte sequence from index 2")}},
      {"41 E2 82", Err{CodecError::parse("incomplete utf-8 byte sequence from index 1")}},
      {"42 59", Err{CodecError::incomplete(8)}},
  };
  for (const auto& [wire, expected] : cases) {
    const auto bytes = hex(wire);
    BitReader r(bytes);
    auto got = currency_read(r);
    // Stops on a mismatch, so that the branches below never ask for a value or an error that one
    // of the two results does not hold.
    ASSERT_EQ(got.ok(), expected.ok()) << wire;
    if (got.ok()) {
      EXPECT_EQ(got.value(), expected.value()) << wire;
    } else {
      EXPECT_EQ(got.error(), expected.error()) << wire;
    }
  }
}

// ---- header ----------------------------------------------------------------

TEST(ConverterHeader, WritesItsFiveFieldsInOrder) {
  const DocHeader header{0x01020304, "Иванов", 42, {2026, 3, 15, 14, 5, 9}, "BYN"};
  BitWriter w;
  ASSERT_TRUE(header_write(w, header).ok());
  const auto bytes = std::move(w).take_bytes();
  // The sizes are 4 for the device id, 20 for the name, 4 for the number, 6 for the date-time and
  // 3 for the currency, which makes 37. The integers have their highest byte first.
  EXPECT_EQ(bytes, cat({hex("01 02 03 04 C8 E2 E0 ED EE E2"), zeros(14),
                        hex("00 00 00 2A 03 0F 1A 0E 05 09 42 59 4E")}));
  ASSERT_EQ(bytes.size(), kDocHeaderBytes);
  BitReader r(bytes);
  EXPECT_EQ(header_read(r).value(), header);
}

}  // namespace
}  // namespace qel::converter
