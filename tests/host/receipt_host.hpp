// What the receipt host tests share: one call through the C interface, and a
// register with an open shift whose requests the generated classes build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "converter/docs.hpp"
#include "qelcore.h"
#include "qelcore.pb.h"

namespace qel::host {

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

struct Call {
  uint8_t status = 0;
  std::string reply;
  std::string stderr_text;
};

inline Call call(OperationFn fn, const google::protobuf::Message& req) {
  const std::string bytes = req.SerializeAsString();
  uint8_t* out = nullptr;
  size_t len = 0;
  Call c;
  testing::internal::CaptureStderr();
  c.status = fn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out, &len);
  c.stderr_text = testing::internal::GetCapturedStderr();
  if (c.status != QELCORE_UNDECODABLE) {
    c.reply.assign(reinterpret_cast<const char*>(out), len);
    qelcore_free_buffer(out, len);
  }
  return c;
}

// The key of an error reply, or "" when the call succeeded.
inline std::string error_key(const Call& c) {
  if (c.status != QELCORE_ERROR) return "";
  qelcore::ErrorReply reply;
  EXPECT_TRUE(reply.ParseFromString(c.reply));
  return reply.key();
}

inline constexpr int64_t kOpened = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

// BYN and USD accepted; 10,000 BYN and 50 USD in the register; document 12 next.
inline void fill_context(qelcore::Context& ctx) {
  ctx.add_currencies("BYN");
  ctx.add_currencies("USD");
  ctx.set_device_id(77);
  ctx.set_next_doc_number(12);
  auto* shift = ctx.mutable_shift_ctx();
  shift->mutable_opened_at()->set_seconds(kOpened);
  (*shift->mutable_attrs())["BYN"].set_cash_in(10'000);
  (*shift->mutable_attrs())["BYN"].set_income(4'000);
  (*shift->mutable_attrs())["USD"].set_cash_in(50);
}

// A BYN receipt one hour after the opening; its own number is not the document's.
inline void fill_header(qelcore::Header& header) {
  header.set_cashier("Петрова");
  header.set_currency("BYN");
  header.mutable_at()->set_seconds(kOpened + 3'600);
  header.set_number(99);
  header.set_cashier_id("id-4");
}

inline qelcore::Payment* add_payment(google::protobuf::RepeatedPtrField<qelcore::Payment>* payments,
                                     uint32_t type, int64_t sum) {
  qelcore::Payment* p = payments->Add();
  p->set_type_id(type);
  p->set_sum(sum);
  return p;
}

// The numbers and keys of the top-level fields of an encoded message, in order.
inline std::vector<uint32_t> field_numbers(const std::string& encoded) {
  std::vector<uint32_t> out;
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(encoded.data()),
                                            static_cast<int>(encoded.size()));
  for (uint32_t tag; (tag = in.ReadTag()) != 0;) {
    out.push_back(tag >> 3);
    if (!google::protobuf::internal::WireFormatLite::SkipField(&in, tag)) break;
  }
  return out;
}

// The document of a response, read back; it must write back to the same bytes.
template <class Doc>
Doc read_document(const std::string& bin) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(bin.data()), bin.size());
  auto doc = converter::from_bytes(bytes);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : converter::to_string(doc.error()));
  if (!doc.ok() || !std::holds_alternative<Doc>(*doc)) {
    ADD_FAILURE() << "not the expected document kind";
    return Doc{};
  }
  auto again = converter::to_bytes(*doc);
  EXPECT_TRUE(again.ok() && std::vector<uint8_t>(bytes.begin(), bytes.end()) == *again);
  return std::get<Doc>(std::move(doc).value());
}

}  // namespace qel::host
