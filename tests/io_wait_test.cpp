// The one loop under every read, write and lock wait of standard input and
// output: a short count goes on with the rest, a call a signal interrupted is
// made again, and a descriptor that is not ready yet is waited for; the end
// and a real error stop it. The programs meet these only where another
// process makes them happen; here a scripted transfer makes each one, and
// real non-blocking pipes make the waits.

#include "io_wait.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using console::ready_for;

// What one call of the transfer gives: a count, or -1 with its errno.
struct step {
  long long count;
  int error = 0;
};

struct transfer_case {
  const char* name;
  std::vector<step> steps;  // every call the loop must make, in order
  bool all;                 // transfer_all of `text`, else one transfer_some
  ready_for what;
  long long want;  // the bytes transfer_all moved, or what transfer_some returned
};

void PrintTo(const transfer_case& c, std::ostream* os) { *os << c.name; }

const std::string text = "12345678";

// A transfer that follows its script: it copies the bytes of `text` that a
// count stands for, from the offset it is given, and sets errno for a -1.
struct scripted {
  const std::vector<step>& steps;
  std::string moved = std::string(text.size(), '.');
  std::size_t calls = 0;

  long long operator()(std::size_t done, std::size_t left) {
    if (calls == steps.size()) {
      ADD_FAILURE() << "called again after the script's " << steps.size() << " steps";
      errno = EIO;
      return -1;
    }
    const step s = steps[calls++];
    if (s.count < 0) {
      errno = s.error;
      return -1;
    }
    EXPECT_LE(static_cast<std::size_t>(s.count), left);
    text.copy(moved.data() + done, static_cast<std::size_t>(s.count), done);
    return s.count;
  }
};

// "Not yet" is waited out on a pipe that is ready both ways: one byte in it
// for reading, room in it for writing; so the wait returns at once.
class transfer : public testing::TestWithParam<transfer_case> {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    ASSERT_EQ(write(fds_[1], "x", 1), 1);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  [[nodiscard]] int ready_fd(ready_for what) const { return what == ready_for::input ? fds_[0] : fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_P(transfer, goes_on_until_done_the_end_or_an_error) {
  const transfer_case& c = GetParam();
  scripted fake{c.steps};
  const int fd = ready_fd(c.what);
  const long long got =
      c.all ? static_cast<long long>(console::transfer_all(fd, c.what, text.size(), std::ref(fake)))
            : console::transfer_some(fd, c.what, [&] { return fake(0, text.size()); });
  EXPECT_EQ(got, c.want);
  EXPECT_EQ(fake.calls, c.steps.size());
  // Each count lands where the one before it stopped.
  const std::size_t moved = got > 0 ? static_cast<std::size_t>(got) : 0;
  EXPECT_EQ(fake.moved, text.substr(0, moved) + std::string(text.size() - moved, '.'));
}

constexpr step interrupted{-1, EINTR};
constexpr step not_ready{-1, EAGAIN};
constexpr step failed{-1, EIO};
constexpr step at_end{0};

INSTANTIATE_TEST_SUITE_P(
    all, transfer,
    testing::Values(
        transfer_case{"whole_at_once", {{8}}, true, ready_for::input, 8},
        transfer_case{"short_count_then_the_rest", {{3}, {5}}, true, ready_for::output, 8},
        transfer_case{
            "short_counts_byte_by_byte", {{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, true, ready_for::input, 8},
        transfer_case{"interrupted_then_through", {interrupted, interrupted, {8}}, true, ready_for::input, 8},
        transfer_case{"interrupted_after_a_short_count", {{2}, interrupted, {6}}, true, ready_for::output, 8},
        transfer_case{
            "not_yet_then_ready_to_read", {not_ready, {4}, not_ready, {4}}, true, ready_for::input, 8},
        transfer_case{"not_yet_then_room_to_write", {{5}, not_ready, {3}}, true, ready_for::output, 8},
        transfer_case{"end_before_the_count", {{3}, at_end}, true, ready_for::input, 3},
        transfer_case{"error_before_the_count", {{3}, interrupted, failed}, true, ready_for::output, 3},
        transfer_case{"error_at_once", {failed}, true, ready_for::input, 0},
        // One transfer: a short count is what it gives.
        transfer_case{"one_short_count", {{3}}, false, ready_for::input, 3},
        transfer_case{
            "one_after_interruption_and_wait", {interrupted, not_ready, {5}}, false, ready_for::input, 5},
        transfer_case{"one_at_the_end", {interrupted, at_end}, false, ready_for::input, 0},
        transfer_case{"one_that_fails", {not_ready, failed}, false, ready_for::output, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A real wait: the reader finds the pipe empty, and each piece comes a pause
// later. It must sleep in the wait, not spin: at most a "not yet" and a read
// per piece.
TEST(transfer_all, waits_on_an_empty_non_blocking_pipe) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  const std::string pieces[] = {"2.5", " 7\n"};
  std::thread writer([&] {
    for (const std::string& piece : pieces) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
  });
  std::string got(pieces[0].size() + pieces[1].size(), '.');
  int calls = 0;
  const std::size_t n =
      console::transfer_all(fds[0], ready_for::input, got.size(), [&](std::size_t done, std::size_t left) {
        ++calls;
        return read(fds[0], got.data() + done, left);
      });
  writer.join();
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(n, got.size());
  EXPECT_EQ(got, pieces[0] + pieces[1]);
  EXPECT_LE(calls, 4);
}

// A write far beyond what a pipe holds, to a non-blocking pipe whose reader
// starts late: short counts, then no room, then room again, until all is out.
TEST(transfer_all, writes_everything_into_a_full_non_blocking_pipe) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  constexpr std::size_t size = std::size_t{1} << 20;  // sixteen times a default pipe
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + i % 26);
  std::string in;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    char block[4096];
    for (ssize_t n = 0; (n = read(fds[0], block, sizeof block)) != 0;) {
      if (n > 0) in.append(block, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
  });
  const std::size_t n = console::transfer_all(
      fds[1], ready_for::output, size,
      [&](std::size_t done, std::size_t left) { return write(fds[1], out.data() + done, left); });
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(n, size);
  EXPECT_TRUE(in == out) << in.size() << " of " << size << " bytes arrived";
}

}  // namespace
