// The allocation budget of the fuzz targets sees what a call asks, whichever
// way the build counts (sanitizer hook or malloc wrapper): a call that asks
// exactly the bound is within it, one more byte, by malloc or by operator
// new, is past it, and freeing gives nothing back.
#include <cstdio>
#include <cstdlib>

#include "../alloc_budget.hpp"

namespace {

// Stored through a volatile pointer so that the compiler keeps every
// allocation it could otherwise leave out.
void* volatile sink;

bool expect(bool ok, const char* what) {
  if (!ok) std::printf("FAILED: %s\n", what);
  return ok;
}

}  // namespace

int main() {
  using qel::fuzz::AllocBudget;
  constexpr size_t kInput = 1000;
  const size_t bound = qel::fuzz::alloc_bound(kInput);
  bool ok = true;

  const AllocBudget by_malloc(kInput);
  sink = std::malloc(bound);
  std::free(sink);
  ok &= expect(by_malloc.asked() == bound && !by_malloc.exceeded(), "malloc of the bound is within it");
  sink = std::malloc(1);
  std::free(sink);
  ok &= expect(by_malloc.exceeded(), "one byte more by malloc is past the bound");

  const AllocBudget by_new(kInput);
  sink = new char[bound - 1];
  delete[] static_cast<char*>(sink);
  ok &= expect(!by_new.exceeded(), "new under the bound is within it");
  sink = new char[2];
  delete[] static_cast<char*>(sink);
  ok &= expect(by_new.exceeded(), "one byte more by new is past the bound");

  std::printf("%s\n", ok ? "allocation budget counts" : "allocation budget miscounts");
  return ok ? 0 : 1;
}
