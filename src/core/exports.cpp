// The exported C interface: a thin shim over the request driver.
#include "qelcore.h"

#include <cstdlib>

namespace {
constexpr uint8_t kVersionText[5] = {'2', '.', '0', '.', '1'};
}

extern "C" {

const qelcore_version QEL_CORE_VERSION = {kVersionText, sizeof kVersionText};

const uint8_t* qelcore_get_version(uint32_t* len, uint8_t* flag) {
  *len = sizeof kVersionText;
  *flag = 1;
  return kVersionText;
}

void qelcore_free_buffer(uint8_t* buf, size_t len) {
  if (buf == nullptr || len == 0) return;
  std::free(buf);
}

#define QEL_STUB_OP(name)                                                   \
  uint8_t name(const uint8_t*, size_t, uint8_t**, size_t*) { return 0xFF; }
QEL_STUB_OP(qelcore_create_deposit)
QEL_STUB_OP(qelcore_create_withdraw)
QEL_STUB_OP(qelcore_create_ch_withdraw)
QEL_STUB_OP(qelcore_create_sale)
QEL_STUB_OP(qelcore_create_refund)
QEL_STUB_OP(qelcore_create_rollback)
QEL_STUB_OP(qelcore_create_report)
QEL_STUB_OP(qelcore_register_order)
}
