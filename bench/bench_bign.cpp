// Benchmarks of signature verification and belt-hash.
//
//   bench_bign                 Google Benchmark run (verification with each
//                              field multiplication form this processor runs),
//                              then a comparison with
//                              `openssl speed -seconds 3 ecdsap256` (skipped
//                              with --no_openssl or when openssl is missing)
//   bench_bign --one_verify[=adx|portable]
//                              one verification after the tables are built,
//                              for valgrind --tool=callgrind
//                              --toggle-collect='*bign_verify*'; valgrind hides
//                              ADX from CPUID but runs it, so =adx forces the
//                              assembly form (the default is the CPUID choice)
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "stbsign/belt/belt.hpp"
#include "stbsign/bign/curve.hpp"
#include "stbsign/bign/ecdsa.hpp"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

// Counts heap allocations, to show that verification makes none. Kept out of
// line so that the compiler does not pair the inlined malloc with a free.
__attribute__((noinline)) void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using qel::stbsign::Verdict;

std::vector<std::uint8_t> hex(const char* t) {
  std::vector<std::uint8_t> out;
  for (; t[0] && t[1]; t += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(t, 2), nullptr, 16)));
  return out;
}

const std::vector<std::uint8_t> kKey = hex(
    "BD1A5650179D79E03FCEE49D4C2BD5DDF54CE46D0CF11E4FF87BF7A890857FD0"
    "7AC6A60361E8C8173491686D461B2826190C2EDA5909054A9AB84D2AB9D99A90");
const std::vector<std::uint8_t> kSig = hex(
    "47A63C8B9C936E94B5FAB3D9CBD78366290F3210E163EEC8DB4E921E8479D413"
    "8F112CC23E6DCE65EC5FF21DF4231C28");
const std::vector<std::uint8_t> kMsg(qel::stbsign::belt_detail::kH.begin(),
                                     qel::stbsign::belt_detail::kH.begin() + 48);

using qel::stbsign::MulPath;

bool verify_once(MulPath path) {
  const auto r = qel::stbsign::bign_verify(kMsg, kSig, kKey, path);
  return r.ok() && *r == Verdict::valid;
}

bool verify_once() { return verify_once(qel::stbsign::mul_path_of_cpu()); }

void BM_BignVerify(benchmark::State& state) {
  const auto path = static_cast<MulPath>(state.range(0));
  if (!qel::stbsign::mul_path_available(path)) {
    state.SkipWithError("this processor lacks the multiplication form");
    return;
  }
  if (!verify_once(path)) {
    state.SkipWithError("example signature does not verify");
    return;
  }
  const std::size_t before = g_allocations.load();
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(verify_once(path));
    ++n;
  }
  state.counters["allocs_per_verify"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(n);
}
BENCHMARK(BM_BignVerify)
    ->ArgName("adx")
    ->Arg(static_cast<int>(MulPath::portable))
    ->Arg(static_cast<int>(MulPath::adx));

// The field inversion that gives the affine x of the sum, on a chain of values.
void BM_FieldInverse(benchmark::State& state) {
  qel::stbsign::PFElem x = qel::stbsign::pfelem_new(qel::stbsign::curve_gy());
  const qel::stbsign::PFElem one = qel::stbsign::pfelem_new(std::int64_t{1});
  for (auto _ : state) {
    x = qel::stbsign::pfelem_add(*qel::stbsign::pfelem_inverse(x), one);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldInverse);

void BM_BeltHash(benchmark::State& state) {
  std::vector<std::uint8_t> msg(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<std::uint8_t>(i * 131 + 7);
  for (auto _ : state) {
    auto h = qel::stbsign::belt_hash(msg);
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.counters["MB"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(msg.size()) * 1e-6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BeltHash)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// CPU seconds used by this thread.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Microseconds of CPU time per verification over about `seconds`; CPU time,
// as `openssl speed` counts by default, so that time given to other processes
// on a shared machine counts for neither side.
double time_verify_us(double seconds) {
  const double start = thread_cpu_seconds();
  std::size_t n = 0;
  double elapsed = 0;
  do {
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(verify_once());
    n += 100;
    elapsed = thread_cpu_seconds() - start;
  } while (elapsed < seconds);
  return elapsed * 1e6 / static_cast<double>(n);
}

// Verifications per second of P-256 from `openssl speed`, or 0.
double openssl_p256_verifies_per_s() {
  FILE* f = popen("openssl speed -seconds 3 ecdsap256 2>/dev/null", "r");
  if (f == nullptr) return 0;
  char line[512];
  double rate = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // "256 bits ecdsa (nistp256)   0.0000s   0.0001s  33946.5  11672.5"
    const char* p = std::strstr(line, "(nistp256)");
    if (p == nullptr) continue;
    double sign_s = 0, verify_s = 0, sign_rate = 0, verify_rate = 0;
    if (std::sscanf(p + 10, " %lfs %lfs %lf %lf", &sign_s, &verify_s, &sign_rate, &verify_rate) == 4) {
      rate = verify_rate;
    }
  }
  pclose(f);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  bool compare = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--one_verify", 12) == 0) {
      (void)qel::stbsign::bign_base_tables();  // built outside the measured call
      (void)qel::stbsign::curve_q();
      MulPath path = qel::stbsign::mul_path_of_cpu();
      if (std::strcmp(argv[i] + 12, "=adx") == 0) path = MulPath::adx;
      if (std::strcmp(argv[i] + 12, "=portable") == 0) path = MulPath::portable;
      return verify_once(path) ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--no_openssl") == 0) {
      compare = false;
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!compare) return 0;
  // Half of our time before OpenSSL's run and half after, so that a drift of
  // the shared machine's speed during the run weighs on both sides alike.
  const double before = time_verify_us(1.5);
  const double rate = openssl_p256_verifies_per_s();
  const double ours = (before + time_verify_us(1.5)) / 2;
  std::printf("bign_verify (%s multiplication): %.1f us per verification\n",
              qel::stbsign::mul_path_of_cpu() == MulPath::adx ? "adx" : "portable", ours);
  if (rate <= 0) {
    std::printf("openssl speed ecdsap256: not available\n");
    return 0;
  }
  const double theirs = 1e6 / rate;
  std::printf("OpenSSL ECDSA P-256 verify: %.1f us per verification (%.1f/s)\n", theirs, rate);
  std::printf("ratio bign/OpenSSL: %.2f (goal: at most 0.5)\n", ours / theirs);
  return 0;
}
