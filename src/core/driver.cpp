/*
 * Refuses calls whose pointers can't be used, and passes response or error bytes to the host
 * through two out-parameters. call_answerable must come first, since hand_over writes both of them
 * unchecked.
 */
#include "core/driver.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

namespace qel::core {

namespace {
// The address handed out for an empty response; it owns no memory.
uint8_t kPlaceholder = 0;
}  // namespace

void write_diagnostic_line(std::string_view text) {
  // Text and line feed go out in one fwrite under the stream's lock, so stdio output from other
  // threads can't split the line.
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  flockfile(stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  funlockfile(stderr);
}

void hand_over(OwnedBytes buffer, uint8_t** out, size_t* out_len) {
  // Taken before release() gives up the buffer.
  const size_t n = buffer.size();
  *out = n == 0 ? &kPlaceholder : buffer.release();
  *out_len = n;
}

uint8_t reply_error(messages::CoreError error, uint8_t** out, size_t* out_len) {
  const messages::ErrorInfo info = messages::describe_error(error);
  hand_over(messages::encode_error_reply(info), out, out_len);
  return QELCORE_ERROR;
}

void report_decode_error(const messages::DecodeError& error) {
  write_diagnostic_line("Error decoding input: " + error.to_string());
}

bool call_answerable(const uint8_t* req, size_t req_len, uint8_t** out, size_t* out_len) {
  const char* fault = nullptr;
  // A null request of length 0 passes. With length 4, the highest address accepted is UINTPTR_MAX
  // - 4, so address plus length can't wrap.
  if (req_len != 0 && req == nullptr)
    fault = "null request of non-zero length";
  else if (req_len != 0 && reinterpret_cast<uintptr_t>(req) > UINTPTR_MAX - req_len)
    fault = "request length passes the end of the address space";
  else if (out == nullptr)
    fault = "null out-parameter for the response address";
  else if (out_len == nullptr)
    fault = "null out-parameter for the response length";
  if (fault == nullptr) return true;
  write_diagnostic_line(std::string("Error decoding input: ") + fault);
  return false;
}

}  // namespace qel::core
