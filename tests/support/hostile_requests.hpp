// Requests whose decoded form is far larger than their bytes: a valid request
// of the fuzz corpus (QEL_CORPUS_DIR) with many empty or repeated entries
// appended. Each entry costs the host two to eleven bytes; a decoder that
// spends memory on it in proportion to the message it stands for, rather
// than to its bytes, is what they catch. Beside them requests whose parts are
// present and empty (counter sets, report values, payments entries), with no
// key, one key or many, and a large valid refund, whose answers must stay
// within the same bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "qelcore.h"
#include "qelcore.pb.h"
#include "receipt_request.hpp"

#ifndef QEL_CORPUS_DIR
#error "QEL_CORPUS_DIR must name the fuzz seed corpus"
#endif

namespace qel::hostile {

using Operation = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

enum class Kind { report, sale, refund, rollback, order };

struct Request {
  std::string name;
  Kind kind;
  Operation run;
  std::string bytes;
  int status = -1;  // the status it is answered with; -1 where any will do
};

// Shown by the test framework in place of the request's bytes.
inline void PrintTo(const Request& r, std::ostream* os) { *os << r.name; }

inline Operation operation_of(Kind kind) {
  switch (kind) {
    case Kind::report: return qelcore_create_report;
    case Kind::sale: return qelcore_create_sale;
    case Kind::refund: return qelcore_create_refund;
    case Kind::rollback: return qelcore_create_rollback;
    case Kind::order: return qelcore_register_order;
  }
  std::abort();
}

// A seed file of the corpus, e.g. seed("report", "two_currencies").
inline std::string seed(const char* op, const char* name) {
  const std::string path = std::string(QEL_CORPUS_DIR) + "/" + op + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read seed %s\n", path.c_str());
    std::abort();
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void append_varint(std::string& s, uint64_t v) {
  for (; v >= 0x80; v >>= 7) s.push_back(static_cast<char>(v | 0x80));
  s.push_back(static_cast<char>(v));
}

// `count` copies of `entry` after `base`.
inline std::string repeated(std::string base, const std::string& entry, size_t count) {
  base.reserve(base.size() + entry.size() * count);
  for (size_t i = 0; i < count; ++i) base += entry;
  return base;
}

// The report's attrs (field 5, a map keyed by currency): 200,000 empty
// entries (2 bytes each).
inline std::string report_empty_entries() {
  return repeated(seed("report", "two_currencies"), std::string("\x2A\x00", 2), 200'000);
}

// 100,000 entries that all carry the key "KEY" and no value (7 bytes each).
inline std::string report_repeated_key() {
  return repeated(seed("report", "two_currencies"), std::string("\x2A\x05\x0A\x03KEY", 7), 100'000);
}

// 100,000 entries of distinct 7-character keys and no value (11 bytes each).
inline std::string report_distinct_keys() {
  std::string r = seed("report", "two_currencies");
  char key[8];
  for (int i = 0; i < 100'000; ++i) {
    std::snprintf(key, sizeof key, "K%06d", i);
    r += std::string("\x2A\x09\x0A\x07", 4);
    r.append(key, 7);
  }
  return r;
}

// One more doc field (field 2, merged into the document) holding 500,000
// empty items (field 2 of the document, 2 bytes each).
inline std::string empty_items(const char* op, const char* seed_name) {
  std::string r = seed(op, seed_name);
  constexpr size_t kItems = 500'000;
  r.push_back('\x12');
  append_varint(r, 2 * kItems);
  return repeated(std::move(r), std::string("\x12\x00", 2), kItems);
}

// A length-delimited field: its key, then `body` with its length prefix.
inline std::string delimited(uint64_t key, const std::string& body) {
  std::string s;
  append_varint(s, key);
  append_varint(s, body.size());
  return s + body;
}

// Entries of a map field (`key`) appended to `base` until the request holds
// at least `size` bytes; `entry(i)` is the body of the i-th entry.
template <class Entry>
std::string entries_up_to(std::string base, uint64_t key, size_t size, Entry&& entry) {
  base.reserve(size + 64);
  for (size_t i = 0; base.size() < size; ++i) base += delimited(key, entry(i));
  return base;
}

// The i-th of a run of distinct keys, as short as they can be: i written in
// base 62 over digits and Latin letters.
inline std::string distinct_key(size_t i) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string k;
  do {
    k.push_back(kDigits[i % 62]);
    i /= 62;
  } while (i != 0);
  return k;
}

// A map entry's key field (entry field 1), empty when the entry has none.
inline std::string key_field(const std::string& key) {
  return key.empty() ? std::string() : delimited(0x0A, key);
}

// The report's attrs entries whose value (a DocumentsAttributes, entry field
// 2) is present: empty, or holding `sales`, `refunds` and `rollbacks` present
// and empty. Keys: none, one repeated, or distinct.
enum class Keys { none, repeated, distinct };

inline std::string report_values(size_t size, bool counter_sets, Keys keys) {
  const std::string value = delimited(0x12, counter_sets ? std::string("\x22\x00\x2A\x00\x32\x00", 6) : "");
  return entries_up_to(seed("report", "two_currencies"), 0x2A, size, [&](size_t i) {
    switch (keys) {
      case Keys::none: return value;
      case Keys::repeated: return key_field("KEY") + value;
      case Keys::distinct: return key_field(distinct_key(i)) + value;
    }
    std::abort();
  });
}

// A counter set (DocumentAttributes) whose `payments` map (field 200) holds
// distinct keys without values, up to `size` bytes with `prefix` before it.
inline std::string payments_counter_set(size_t size, size_t prefix) {
  return entries_up_to({}, 200 << 3 | 2, size - prefix, [](size_t i) { return key_field(distinct_key(i)); });
}

// The request's attrs (field 3) given once more, merged into the first, with
// such a payments map.
inline std::string receipt_payments(const char* op, const char* seed_name, size_t size) {
  std::string r = seed(op, seed_name);
  const size_t prefix = r.size() + 6;  // the attrs key and its length prefix
  return r + delimited(0x1A, payments_counter_set(size, prefix));
}

// One "BYN" entry of the report whose `sales` carries such a payments map.
inline std::string report_sales_payments(size_t size) {
  std::string r = seed("report", "two_currencies");
  const size_t prefix = r.size() + 5 + 5 + 5 + 5;  // the entry, value and sales prefixes, the key
  const std::string sales = delimited(0x22, payments_counter_set(size, prefix));
  return r + delimited(0x2A, key_field("BYN") + delimited(0x12, sales));
}

// The shapes above that every decoded part must pay for with its bytes, at
// two sizes three times apart.
inline std::vector<Request> empty_part_requests() {
  std::vector<Request> r;
  // Each is its seed's valid request with parts added that hold no counters:
  // each is answered with success.
  const auto add = [&r](std::string name, Kind kind, std::string bytes) {
    r.push_back({std::move(name), kind, operation_of(kind), std::move(bytes), QELCORE_OK});
  };
  for (const size_t size : {size_t{350'000}, size_t{1'050'000}}) {
    const std::string at = std::to_string(size / 1000) + "K";
    add("ReportEmptyValues" + at, Kind::report, report_values(size, false, Keys::none));
    add("ReportEmptyCountersNoKey" + at, Kind::report, report_values(size, true, Keys::none));
    add("ReportEmptyCountersRepeatedKey" + at, Kind::report, report_values(size, true, Keys::repeated));
    add("ReportEmptyCountersDistinctKeys" + at, Kind::report, report_values(size, true, Keys::distinct));
    add("ReportSalesPaymentsKeys" + at, Kind::report, report_sales_payments(size));
    add("SalePaymentsKeys" + at, Kind::sale, receipt_payments("sale", "one_item", size));
    add("RefundPaymentsKeys" + at, Kind::refund, receipt_payments("refund", "one_item", size));
    add("RollbackPaymentsKeys" + at, Kind::rollback, receipt_payments("rollback", "one_line_cash", size));
  }
  return r;
}

inline std::vector<Request> requests() {
  std::vector<Request> r;
  const auto add = [&r](const char* name, Kind kind, std::string bytes) {
    r.push_back({name, kind, operation_of(kind), std::move(bytes)});
  };
  add("ReportEmptyEntries", Kind::report, report_empty_entries());
  add("ReportRepeatedKey", Kind::report, report_repeated_key());
  add("ReportDistinctKeys", Kind::report, report_distinct_keys());
  add("SaleEmptyItems", Kind::sale, empty_items("sale", "one_item"));
  add("RefundEmptyItems", Kind::refund, empty_items("refund", "one_item"));
  add("OrderEmptyItems", Kind::order, empty_items("order", "new_order"));
  return r;
}

// The benchmarks' receipt (receipt_request.hpp) of `lines` lines paid back
// exactly, from a register with cash enough, after 4 refunds of the shift: a
// refund that succeeds.
inline std::string valid_refund(int lines) {
  qelcore::RefundRequest r;
  bench::fill_receipt_request(r, lines, 900'000'000, 0, [](qelcore::Item&, int) {});
  auto* attrs = r.mutable_attrs();
  attrs->set_count(4);
  attrs->set_sum(73'000);
  for (int s = 1; s <= 12; ++s) (*attrs->mutable_sections())[std::to_string(s)].set_count(4);
  return r.SerializeAsString();
}

}  // namespace qel::hostile
