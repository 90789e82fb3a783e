// Reads arbitrary bytes as a document, then holds what it read to the
// format's round trip:
// - it writes again unless it holds a value the reader accepts and the
//   writer refuses (an amount with hundredths above 99 beyond the largest
//   amount, an item code whose nibbles above 9 fold into more digits than its
//   form holds), and then the writing fails with InvalidParam;
// - what it writes reads back to the same document, texts aside, and item
//   codes compared by their digits (reading may change their variant);
// - from the second writing on, the bytes are stable. Texts are re-decoded on
//   reading (replacement, references for characters outside windows-1251),
//   so the first writing may still change them; a windows-1251 text that
//   opens with a byte-order mark reads back as another text altogether, and
//   documents holding one are held to the value check only.
// The walk over the fields comes from the records' own layouts. The first
// reading, the one of the input, keeps within alloc_budget.hpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "alloc_budget.hpp"
#include "converter/docs.hpp"
#include "converter/encoding.hpp"

namespace {

using namespace qel::converter;

struct Survey {
  bool unwritable = false;  // a value the writer must refuse
  bool bom_text = false;    // a text whose windows-1251 form opens with a byte-order mark
};

template <class V>
void normalise(V& v, Survey& s);

template <Record R>
void normalise_record(R& rec, Survey& s) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if constexpr (requires { f.member; }) normalise(rec.*(f.member), s);
            }(),
            ...);
      },
      Layout<R>::fields);
}

// Clears the texts and reduces item codes to their digits, noting on the way
// what the writer refuses and what defeats the byte comparison.
template <class V>
void normalise(V& v, Survey& s) {
  if constexpr (std::is_same_v<V, DocAmount>) {
    if (v.minor > qel::kAmountLimit) s.unwritable = true;
  } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, qel::Text>) {
    const std::string bytes = encode_windows1251(v);
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
        bytes.starts_with("\xFE\xFF"))
      s.bom_text = true;
    v = V{};
  } else if constexpr (std::is_same_v<V, DocItemCode>) {
    std::string digits = std::visit([](const auto& c) { return c.code.str(); }, v.value);
    const bool plain = std::holds_alternative<DocItemCode::Plain>(v.value);
    if (digits.size() > (plain ? kShortCodeDigits : kLongCodeDigits)) s.unwritable = true;
    v = DocItemCode{DocItemCode::Plain{0, std::move(digits)}};
  } else if constexpr (requires { v.has_value(); }) {
    if (v) normalise(*v, s);
  } else if constexpr (requires { v.begin(); }) {
    for (auto& e : v) normalise(e, s);
  } else if constexpr (Record<V>) {
    normalise_record(v, s);
  }
}

QelDocument normalised(QelDocument doc, Survey& s) {
  std::visit([&](auto& d) { normalise_record(d, s); }, doc);
  return doc;
}

QelDocument read_or_abort(std::span<const uint8_t> bytes) {
  auto doc = from_bytes(bytes);
  if (!doc.ok()) std::abort();
  return std::move(doc).value();
}

std::vector<uint8_t> write_or_abort(const QelDocument& doc) {
  auto bytes = to_bytes(doc);
  if (!bytes.ok()) std::abort();
  return std::move(bytes).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qel::fuzz::AllocBudget budget(size);
  auto doc = from_bytes(std::span(data, size));
  budget.check();
  if (!doc.ok()) {
    (void)to_string(doc.error());
    return 0;
  }
  Survey survey;
  const QelDocument plain = normalised(doc.value(), survey);
  auto bytes = to_bytes(doc.value());
  if (survey.unwritable) {
    if (bytes.ok() || bytes.error().kind != CodecErrorKind::InvalidParam) std::abort();
    return 0;
  }
  if (!bytes.ok()) std::abort();

  const QelDocument again = read_or_abort(bytes.value());
  Survey again_survey;
  if (!(normalised(again, again_survey) == plain)) std::abort();
  const std::vector<uint8_t> second = write_or_abort(again);
  const std::vector<uint8_t> third = write_or_abort(read_or_abort(second));
  if (!survey.bom_text && !again_survey.bom_text && third != second) std::abort();
  return 0;
}
