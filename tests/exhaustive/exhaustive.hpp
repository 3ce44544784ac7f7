#pragma once
// Runs the work of an exhaustive test on every processor this process may use,
// and keeps the first failures for the main thread to report.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif

namespace exhaustive {

// The processors the scheduler lets this process use: under taskset or a CI
// quota that is fewer than the machine has, and more threads would only queue.
inline unsigned processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

class failures {
 public:
  // Enough to see a pattern in the faults; a broken build would otherwise
  // print billions of lines.
  static constexpr std::size_t kept = 20;

  void add(std::string what) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (list_.size() < kept) list_.push_back(std::move(what));
    ++count_;
  }
  // Workers stop early once there is plenty to report.
  [[nodiscard]] bool enough() const { return count_.load(std::memory_order_relaxed) >= kept; }
  [[nodiscard]] std::uint64_t count() const { return count_.load(); }
  [[nodiscard]] const std::vector<std::string>& list() const { return list_; }

 private:
  std::mutex mutex_;
  std::vector<std::string> list_;
  std::atomic<std::uint64_t> count_{0};
};

// Calls body(first, last) for consecutive chunks [first, last) of [begin, end),
// handed out to the threads one at a time so that a slow chunk holds up none.
template <class Body>
void for_each_chunk(std::uint64_t begin, std::uint64_t end, std::uint64_t chunk, const failures& f,
                    const Body& body) {
  std::atomic<std::uint64_t> next{begin};
  const auto work = [&] {
    for (;;) {
      const std::uint64_t first = next.fetch_add(chunk);
      if (first >= end || f.enough()) return;
      body(first, std::min(first + chunk, end));
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < processors(); ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

}  // namespace exhaustive
