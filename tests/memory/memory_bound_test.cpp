// The heap an answer may ask for grows with the request's bytes, not with
// what they stand for: each request of tests/support/hostile_requests.hpp,
// and a valid refund of 100,000 lines, is answered through the C interface
// with at most kBytesPerRequestByte bytes allocated per request byte plus
// kConstantBytes. The allocation counter counts bytes asked of the C
// runtime, so the bound is exact and independent of timing. Sanitizer builds
// keep their own allocator and count nothing: there the requests are still
// answered, under the sanitizers' checks, and only the bound is not checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qelcore.h"
#include "support/alloc_count.hpp"
#include "support/hostile_requests.hpp"

namespace {

constexpr uint64_t kBytesPerRequestByte = 128;
constexpr uint64_t kConstantBytes = uint64_t{1} << 20;  // 1 MiB

struct Answer {
  uint8_t status = 0;
  qel::alloc::Tally heap;
};

// One call, counted from before the call to after the answer's release.
Answer answer(qel::hostile::Operation run, const std::string& req) {
  uint8_t* out = nullptr;
  size_t len = 0;
  const qel::alloc::Snapshot before;
  Answer a;
  a.status = run(reinterpret_cast<const uint8_t*>(req.data()), req.size(), &out, &len);
  if (a.status != QELCORE_UNDECODABLE) qelcore_free_buffer(out, len);
  a.heap = before.since();
  return a;
}

// Answers the request, prints what the answer took and checks it against the
// bound; returns the status.
uint8_t answer_within_bound(const std::string& name, qel::hostile::Operation run,
                            const std::string& req) {
  const Answer a = answer(run, req);
  std::printf("%-22s request %9zu B  status %3u  allocated %12llu B in %9llu allocations"
              "  (%.1f per request byte)\n",
              name.c_str(), req.size(), a.status, static_cast<unsigned long long>(a.heap.bytes),
              static_cast<unsigned long long>(a.heap.allocations),
              static_cast<double>(a.heap.bytes) / static_cast<double>(req.size()));
#ifndef QEL_NO_ALLOC_COUNT
  const uint64_t bound = kBytesPerRequestByte * req.size() + kConstantBytes;
  EXPECT_LE(a.heap.bytes, bound) << name << ": " << a.heap.bytes << " bytes for a request of "
                                 << req.size() << " bytes";
#endif
  return a.status;
}


class HostileRequest : public testing::TestWithParam<qel::hostile::Request> {};

TEST_P(HostileRequest, AllocatesInProportionToItsBytes) {
  const auto& r = GetParam();
  // The answer's status is whatever the operation makes of the entries; only
  // the heap it took counts here.
  testing::internal::CaptureStderr();
  answer_within_bound(r.name, r.run, r.bytes);
  testing::internal::GetCapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Requests, HostileRequest, testing::ValuesIn(qel::hostile::requests()),
                         [](const auto& info) { return info.param.name; });

// Present parts that hold nothing, and maps of many keys without values: the
// answers the operations give them, each within the bound.
class EmptyPartRequest : public testing::TestWithParam<qel::hostile::Request> {};

TEST_P(EmptyPartRequest, AllocatesInProportionToItsBytes) {
  const auto& r = GetParam();
  testing::internal::CaptureStderr();
  const uint8_t status = answer_within_bound(r.name, r.run, r.bytes);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, r.status) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, EmptyPartRequest, testing::ValuesIn(qel::hostile::empty_part_requests()),
                         [](const auto& info) { return info.param.name; });

TEST(MemoryBound, ValidRefundOf100000Lines) {
  const std::string req = qel::hostile::valid_refund(100'000);
  EXPECT_EQ(answer_within_bound("Refund100000Lines", qelcore_create_refund, req), QELCORE_OK);
}

}  // namespace
