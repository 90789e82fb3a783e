/*
 * qelcore: the computing core of a cash register.
 *
 * Calling form. Each operation function takes one request encoded in the
 * Protocol Buffers wire format (the schema ships as qelcore.proto) and answers
 * with a status byte and, for statuses 0 and 1, one encoded response buffer:
 *
 *   uint8_t status = qelcore_create_deposit(req, req_len, &out, &out_len);
 *
 *   In:  req, req_len   the request bytes; only read, never kept. req may be
 *                       NULL when req_len is 0 (an empty request). A NULL req
 *                       with a non-zero req_len, or a req_len that would run
 *                       past the end of the address space, is answered with
 *                       QELCORE_UNDECODABLE without reading the request.
 *   Out: *out, *out_len the response buffer, written for statuses 0 and 1 only.
 *                       Neither out nor out_len may be NULL: a call with
 *                       either NULL is answered with QELCORE_UNDECODABLE
 *                       without reading the request, and nothing is written.
 *
 * Status bytes:
 *   QELCORE_OK (0)          *out holds the operation's response message.
 *   QELCORE_ERROR (1)       *out holds an ErrorReply { key = 1, message = 2 }.
 *   QELCORE_UNDECODABLE     the request does not decode, or the call names
 *     (0xFF)                no request bytes or a NULL out-parameter; a line
 *                           starting "Error decoding input: " went to standard
 *                           error and neither out-parameter was written.
 *                           Decoding takes at most 128 bytes of memory per
 *                           request byte plus 1 MiB: a request that would
 *                           take more is refused this way too.
 *
 * Ownership. The library allocates every response buffer with exactly the
 * encoded length; the caller owns it and releases it, once, by passing the
 * same address and length to qelcore_free_buffer. A response of length 0 comes
 * back as a non-null address owning no memory, which qelcore_free_buffer
 * ignores. The version text is static and is never released.
 *
 * Threads. The library keeps no state between calls and starts no threads;
 * calls on different threads are independent. Nothing is thrown across this
 * interface.
 */
#ifndef QELCORE_H
#define QELCORE_H

#include <stddef.h>
#include <stdint.h>

#include "qelcore_version.h"

#if defined(QEL_BUILDING_LIBRARY)
#define QELCORE_API __attribute__((visibility("default")))
#else
#define QELCORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QELCORE_OK = 0x00,
  QELCORE_ERROR = 0x01,
  QELCORE_UNDECODABLE = 0xFF
};

/* The version text as an address and a length; the text is not zero-terminated. */
typedef struct qelcore_version {
  const uint8_t *text;
  uint64_t len;
} qelcore_version;

/* Address and length of the version text QELCORE_VERSION_TEXT, without its
 * terminating zero. */
QELCORE_API extern const qelcore_version QEL_CORE_VERSION;

/* Writes the version text's length through len and the byte 1 through flag,
 * and returns the address of the text, the same address QEL_CORE_VERSION holds. */
QELCORE_API const uint8_t *qelcore_get_version(uint32_t *len, uint8_t *flag);

/* Releases a response buffer. Does nothing when buf is NULL or len is 0. */
QELCORE_API void qelcore_free_buffer(uint8_t *buf, size_t len);

/* Cash deposit: DepositRequest in, DepositResponse out. */
QELCORE_API uint8_t qelcore_create_deposit(const uint8_t *req, size_t req_len,
                                           uint8_t **out, size_t *out_len);
/* Cash withdrawal: WithdrawRequest in, WithdrawResponse out. */
QELCORE_API uint8_t qelcore_create_withdraw(const uint8_t *req, size_t req_len,
                                            uint8_t **out, size_t *out_len);
/* Cash handed to a card holder: CardHolderWithdrawRequest in,
 * CardHolderWithdrawResponse out. */
QELCORE_API uint8_t qelcore_create_ch_withdraw(const uint8_t *req, size_t req_len,
                                               uint8_t **out, size_t *out_len);
/* Sale receipt: SaleRequest in, SaleResponse out. */
QELCORE_API uint8_t qelcore_create_sale(const uint8_t *req, size_t req_len,
                                        uint8_t **out, size_t *out_len);
/* Refund receipt: RefundRequest in, RefundResponse out. */
QELCORE_API uint8_t qelcore_create_refund(const uint8_t *req, size_t req_len,
                                          uint8_t **out, size_t *out_len);
/* Annulment of an earlier sale: RollbackRequest in, RollbackResponse out. */
QELCORE_API uint8_t qelcore_create_rollback(const uint8_t *req, size_t req_len,
                                            uint8_t **out, size_t *out_len);
/* End-of-shift report: ReportRequest in, ReportResponse out. */
QELCORE_API uint8_t qelcore_create_report(const uint8_t *req, size_t req_len,
                                          uint8_t **out, size_t *out_len);
/* Registration of a restaurant order: OrderRequest in, OrderResponse out. */
QELCORE_API uint8_t qelcore_register_order(const uint8_t *req, size_t req_len,
                                           uint8_t **out, size_t *out_len);

#ifdef __cplusplus
}
#endif

#endif /* QELCORE_H */
