// The exported C interface: a thin shim over the request driver. Nothing is
// thrown across it; running out of memory stops the process.
#include "qelcore.h"

#include <array>
#include <cstdlib>

#include "core/calculator/cash_ops.hpp"
#include "core/calculator/order.hpp"
#include "core/calculator/refund.hpp"
#include "core/calculator/rollback.hpp"
#include "core/calculator/sale.hpp"
#include "core/calculator/zreport.hpp"
#include "core/driver.hpp"

namespace {
// The version text without its terminating zero.
template <size_t N>
constexpr std::array<uint8_t, N - 1> text_bytes(const char (&text)[N]) {
  std::array<uint8_t, N - 1> out{};
  // N counts the terminating zero, so the loop stops one short: "1.2" has N = 4 and yields 3
  // bytes.
  for (size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}
constexpr auto kVersionText = text_bytes(QELCORE_VERSION_TEXT);
}  // namespace

using namespace qel;

extern "C" {

// Points into kVersionText, whose static storage keeps the address valid without any release by
// the host.
const qelcore_version QEL_CORE_VERSION = {kVersionText.data(), kVersionText.size()};

// Both out-parameters are written unconditionally, so neither may be null. The text has no
// terminating zero and must be read by its length. It is static storage and must not go to
// qelcore_free_buffer, which would pass it on to std::free.
const uint8_t* qelcore_get_version(uint32_t* len, uint8_t* flag) {
  *len = kVersionText.size();
  *flag = 1;
  return kVersionText.data();
}

void qelcore_free_buffer(uint8_t* buf, size_t len) {
  // An empty response carries the address of a static placeholder with length 0, which std::free
  // must not receive. The host therefore has to pass back the length it was given; 0 for a real
  // buffer would leave it allocated.
  if (buf == nullptr || len == 0) return;
  std::free(buf);
}

// After QELCORE_OK or QELCORE_ERROR the out-parameters describe a buffer for the host to release;
// after QELCORE_UNDECODABLE they have not been written.
uint8_t qelcore_create_deposit(const uint8_t* req, size_t req_len, uint8_t** out,
                               size_t* out_len) {
  return core::run_operation<messages::DepositRequest>(req, req_len, out, out_len,
                                                       core::create_deposit);
}

uint8_t qelcore_create_withdraw(const uint8_t* req, size_t req_len, uint8_t** out,
                                size_t* out_len) {
  // Withdraw has the same fields as Deposit but another tag, which makes the two requests separate
  // types with their own message names.
  return core::run_operation<messages::WithdrawRequest>(req, req_len, out, out_len,
                                                        core::create_withdraw);
}

uint8_t qelcore_create_ch_withdraw(const uint8_t* req, size_t req_len, uint8_t** out,
                                   size_t* out_len) {
  return core::run_operation<messages::CardHolderWithdrawRequest>(req, req_len, out, out_len,
                                                                  core::create_ch_withdraw);
}

uint8_t qelcore_create_sale(const uint8_t* req, size_t req_len, uint8_t** out, size_t* out_len) {
  return core::run_operation<messages::SaleRequest>(req, req_len, out, out_len, core::create_sale);
}
uint8_t qelcore_create_refund(const uint8_t* req, size_t req_len, uint8_t** out, size_t* out_len) {
  return core::run_operation<messages::RefundRequest>(req, req_len, out, out_len, core::create_refund);
}
uint8_t qelcore_create_rollback(const uint8_t* req, size_t req_len, uint8_t** out,
                                size_t* out_len) {
  return core::run_operation<messages::RollbackRequest>(req, req_len, out, out_len,
                                                        core::create_rollback);
}
uint8_t qelcore_create_report(const uint8_t* req, size_t req_len, uint8_t** out,
                              size_t* out_len) {
  // run_operation is noexcept, so an exception escaping the operation ends the process instead of
  // crossing into C.
  return core::run_operation<messages::ReportRequest>(req, req_len, out, out_len,
                                                      core::create_report);
}
uint8_t qelcore_register_order(const uint8_t* req, size_t req_len, uint8_t** out,
                               size_t* out_len) {
  return core::run_operation<messages::OrderRequest>(req, req_len, out, out_len,
                                                     core::register_order);
}
}
