// Every operation called from 16 threads at once through the shared library:
// each answer must equal the one a single thread gets, and every diagnostic
// line on the standard error stream must come out whole. Built on its own so
// that the thread-sanitizer run needs only this test and the library.
//
// The requests of an operation are the seeds of its fuzz corpus (valid
// requests and requests refused with an error reply) and three that every
// operation meets: the empty request, a truncated one and a null request of
// non-zero length, each of which writes a diagnostic line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qelcore.h"

namespace {

using Operation = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

// One line per operation: its function and the name of its fuzz corpus.
struct Entry {
  const char* corpus;
  Operation run;
};
constexpr Entry kOperations[] = {
    {"deposit", qelcore_create_deposit},
    {"withdraw", qelcore_create_withdraw},
    {"ch_withdraw", qelcore_create_ch_withdraw},
    {"sale", qelcore_create_sale},
    {"refund", qelcore_create_refund},
    {"rollback", qelcore_create_rollback},
    {"report", qelcore_create_report},
    {"order", qelcore_register_order},
};

constexpr int kThreads = 16;
constexpr int kRounds = 200;

struct Call {
  const char* name;
  Operation run;
  std::vector<uint8_t> request;
  bool null_request = false;  // the request address is null, its length 1
};

struct Answer {
  uint8_t status = 0;
  std::vector<uint8_t> bytes;
  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer call(const Call& c) {
  uint8_t* out = nullptr;
  size_t len = 0;
  Answer a;
  a.status = c.null_request ? c.run(nullptr, 1, &out, &len)
                            : c.run(c.request.data(), c.request.size(), &out, &len);
  if (a.status != QELCORE_UNDECODABLE) {
    a.bytes.assign(out, out + len);
    qelcore_free_buffer(out, len);
  }
  return a;
}

std::vector<Call> all_calls() {
  std::vector<Call> calls;
  for (const Entry& op : kOperations) {
    calls.push_back({op.corpus, op.run, {}});
    calls.push_back({op.corpus, op.run, {0x0A, 0x05, 0x08}});
    calls.push_back({op.corpus, op.run, {}, true});
    const std::filesystem::path dir = std::filesystem::path(QEL_CORPUS_DIR) / op.corpus;
    if (!std::filesystem::is_directory(dir)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      calls.push_back({op.corpus, op.run, {std::istreambuf_iterator<char>(in), {}}});
    }
  }
  return calls;
}

// Standard error goes to a temporary file while the test runs.
class StderrFile {
 public:
  StderrFile() : file_(std::tmpfile()), saved_(dup(2)) {
    std::fflush(stderr);
    dup2(fileno(file_), 2);
  }
  ~StderrFile() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::fclose(file_);
  }
  // What was written since the last call.
  std::string take() {
    std::fflush(stderr);
    const long end = lseek(2, 0, SEEK_CUR);
    std::string text(static_cast<size_t>(end - read_), '\0');
    if (pread(2, text.data(), text.size(), read_) != static_cast<ssize_t>(text.size())) text.clear();
    read_ = end;
    return text;
  }

 private:
  FILE* file_;
  int saved_;
  long read_ = 0;
};

std::map<std::string, long> count_lines(const std::string& text, long times) {
  std::map<std::string, long> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines[text.substr(start, nl - start)] += times;
  if (start != text.size()) lines["(unterminated) " + text.substr(start)] += times;
  return lines;
}

TEST(Concurrency, EveryOperationAnswersAsOnOneThread) {
  const std::vector<Call> calls = all_calls();
  StderrFile err;

  // The threads run first, so that what is built once on first use (the
  // curve constants of signature verification) is first built under contention.
  // Each thread keeps its first round's answers and compares every later
  // round with them; each thread starts at its own place in the list, so that
  // different operations run side by side.
  std::atomic<long> mismatches{0};
  std::atomic<bool> go{false};
  std::vector<std::vector<Answer>> first(kThreads, std::vector<Answer>(calls.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round)
        for (size_t k = 0; k < calls.size(); ++k) {
          const size_t i = (k + static_cast<size_t>(t) * 7) % calls.size();
          if (round == 0) first[t][i] = call(calls[i]);
          else if (!(call(calls[i]) == first[t][i])) ++mismatches;
        }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  const std::string threaded_err = err.take();

  // The single-thread answers and lines.
  std::map<std::string, long> expected_lines;
  std::map<uint8_t, int> statuses;
  std::map<std::string, std::map<int, int>> by_operation;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Answer expected = call(calls[i]);
    for (const auto& answers : first)
      if (!(answers[i] == expected)) ++mismatches;
    ++statuses[expected.status];
    ++by_operation[calls[i].name][expected.status];
    for (const auto& [line, n] : count_lines(err.take(), long{kThreads} * kRounds))
      expected_lines[line] += n;
  }

  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(count_lines(threaded_err, 1), expected_lines);
  EXPECT_GT(statuses[QELCORE_OK], 0);
  EXPECT_GT(statuses[QELCORE_ERROR], 0);
  EXPECT_GT(statuses[QELCORE_UNDECODABLE], 0);
  for (const auto& [name, counts] : by_operation) {
    std::printf("%s:", name.c_str());
    for (const auto& [status, n] : counts) std::printf(" status %d x%d", status, n);
    std::printf("\n");
  }
  std::printf("%zu calls on %d threads\n", calls.size() * kThreads * kRounds, kThreads);
}

}  // namespace
