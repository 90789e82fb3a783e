/* The public header compiles as C and the library links from C. */
#include <string.h>

#include "qelcore.h"

int main(void) {
  uint32_t len = 0;
  uint8_t flag = 0;
  const uint8_t *text = qelcore_get_version(&len, &flag);
  uint8_t *out = NULL;
  size_t out_len = 0;
  if (len != 5 || flag != 1 || memcmp(text, "2.0.1", 5) != 0 || text != QEL_CORE_VERSION.text) return 1;
  if (qelcore_create_deposit(NULL, 0, &out, &out_len) != QELCORE_ERROR || out_len != 68) return 1;
  qelcore_free_buffer(out, out_len);
  return 0;
}
