// Runs that share one standard input, as in `{ power; power; cat; } < in` or
// `printf ... | { power; power; cat; }`: each run takes exactly its own numbers
// and leaves the rest, also when it is stopped between two reads. Then the
// faults of the streams around the input: an input made non-blocking by
// another process, waits interrupted by signals, and an output file at its
// size limit. Last, every kind of stream a run may be given, in one table.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dialogue.hpp"
#include "owned_stdin_source.hpp"
#include "run_program.hpp"
#include "scan.hpp"
#include "stdout_sink.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The state letter of a process ('S' asleep in a wait, 'Z' ended), or '?' once it is gone.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// --- One input, several runs in turn -------------------------------------------

enum class shared_kind { file, pipe };
std::string name_of(shared_kind k) { return k == shared_kind::file ? "file" : "pipe"; }
std::ostream& operator<<(std::ostream& os, shared_kind k) { return os << name_of(k); }

// An input that runs read one after the other: a file, or a pipe whose writer
// has written everything (a child, when the text is more than a pipe holds).
class shared_input {
 public:
  shared_input(shared_kind kind, const std::string& text) {
    if (kind == shared_kind::file) {
      const std::string path = testing::TempDir() + "handoff_input_" + std::to_string(getpid());
      std::ofstream(path, std::ios::binary) << text;
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      unlink(path.c_str());
      return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fd_ = fds[0];
    if (text.size() <= fits_at_once) {
      write_all(fds[1], text);
    } else if ((writer_ = fork()) == 0) {
      close(fds[0]);
      _exit(write_all(fds[1], text) ? 0 : 1);
    }
    close(fds[1]);
  }
  shared_input(const shared_input&) = delete;
  shared_input& operator=(const shared_input&) = delete;
  ~shared_input() {
    if (fd_ >= 0) close(fd_);
    if (writer_ > 0) {
      kill(writer_, SIGKILL);
      waitpid(writer_, nullptr, 0);
    }
  }
  [[nodiscard]] int fd() const { return fd_; }
  // What `cat` would print after the runs.
  [[nodiscard]] drained rest() const { return read_to_end(fd_, deadline_after(patience_ms)); }

 private:
  // Less than any pipe holds (at least a page on every system this runs on).
  static constexpr std::size_t fits_at_once = 4096;
  int fd_ = -1;
  pid_t writer_ = -1;
};

struct run_step {
  calculator program;
  std::string written;  // after the prompts
};
struct sequence_case {
  std::string what;
  std::string input;
  std::vector<run_step> runs;
  std::string rest;
};
std::ostream& operator<<(std::ostream& os, const sequence_case& c) { return os << c.what; }

std::string spaces(std::size_t n) {
  std::string s(n, ' ');  // braces would make the two a list of characters
  return s;
}

// The first number of the input ends at byte `end` (the byte after it is the
// one at that offset): around a 64 KiB block boundary.
sequence_case number_ending_at(std::size_t end) {
  return {"a number ending at byte " + std::to_string(end),
          spaces(end - 4) + "2 10\n3 4\n",
          {{calculator::power, "2^10 = 1024"}, {calculator::power, "3^4 = 81"}},
          "\n"};
}

const calculator power = calculator::power;
const calculator cylinder = calculator::cylinder;

class one_input_many_runs : public testing::TestWithParam<std::tuple<sequence_case, shared_kind>> {};

TEST_P(one_input_many_runs, each_run_takes_its_own_numbers) {
  const auto& [c, kind] = GetParam();
  const shared_input in(kind, c.input);
  ASSERT_GE(in.fd(), 0);
  launch on_the_input;
  on_the_input.in = in.fd();
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    const run_step& step = c.runs[i];
    const run_result r = started_program(path_of(step.program), on_the_input).finish();
    EXPECT_EQ(r.out, all_prompts_of(step.program) + step.written) << "run " << i + 1;
    EXPECT_EQ(r.err, "") << "run " << i + 1;
    EXPECT_FALSE(r.timed_out) << "run " << i + 1;
    EXPECT_EQ(r.exit_code, 0) << "run " << i + 1 << ", signal " << r.signal;
  }
  const drained rest = in.rest();
  EXPECT_FALSE(rest.timed_out);
  EXPECT_EQ(rest.text, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    all, one_input_many_runs,
    testing::Combine(
        testing::Values(
            sequence_case{"two runs and cat",
                          "2\n10\n3\n4\nrest",
                          {{power, "2^10 = 1024"}, {power, "3^4 = 81"}},
                          "\nrest"},
            sequence_case{"power, power, cylinder, cat",
                          "2 10\n3 4\n2 3\nrest\n",
                          {{power, "2^10 = 1024"}, {power, "3^4 = 81"}, {cylinder, areas("62.8", "37.68")}},
                          "\nrest\n"},
            sequence_case{"CR LF line ends",
                          "2\r\n10\r\n3\r\n4\r\nrest",
                          {{power, "2^10 = 1024"}, {power, "3^4 = 81"}},
                          "\r\nrest"},
            // The byte that ends a number is the next run's, or cat's.
            sequence_case{"the ending byte left in place",
                          "2 10x3 4\n",
                          {{power, "2^10 = 1024"}, {power, "0^0 = 1"}},
                          "x3 4\n"},
            sequence_case{"a point that cannot continue", "2 1.5.5\n", {{power, "2^1.5 = 2.82843"}}, ".5\n"},
            // A failed read keeps what it took and takes nothing more; the
            // run's later reads take nothing at all.
            sequence_case{"an incomplete exponent, then a letter",
                          "2 1e x 3 4",
                          {{power, "2^0 = 1"}, {power, "0^0 = 1"}},
                          "x 3 4"},
            sequence_case{"a lone sign", "- 5 6", {{power, "0^0 = 1"}, {power, "5^6 = 15625"}}, ""},
            sequence_case{"an overflow", "1e39 2\n", {{power, "3.40282e+038^0 = 1"}}, " 2\n"},
            // The end of the input right behind a number ends the input for
            // that run; the next run finds nothing.
            sequence_case{"a number ended by the end of the input",
                          "2 10\n3 4",
                          {{power, "2^10 = 1024"}, {power, "3^4 = 81"}, {power, "0^0 = 1"}},
                          ""},
            sequence_case{"white space only at the end",
                          "2 10 \n\n",
                          {{power, "2^10 = 1024"}, {cylinder, areas("0", "0")}},
                          ""},
            // Beyond the first 64 KiB block of the input.
            number_ending_at(65535), number_ending_at(65536), number_ending_at(65537),
            sequence_case{"long white space and a long number",
                          spaces(70'000) + "2 10 3." + std::string(100'000, '0') + " 4x rest",
                          {{power, "2^10 = 1024"}, {power, "3^4 = 81"}},
                          "x rest"},
            sequence_case{"a number past the first MiB",
                          "2 10 " + spaces(1'500'000) + "3 4\nrest",
                          {{power, "2^10 = 1024"}, {power, "3^4 = 81"}},
                          "\nrest"}),
        testing::Values(shared_kind::file, shared_kind::pipe)),
    [](const auto& info) {
      std::string name = std::get<0>(info.param).what + "_" + name_of(std::get<1>(info.param));
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// --- A run stopped between its reads --------------------------------------------

// Standard output is a pipe that only the first prompt still fits in, so the
// program blocks writing the second prompt: after its first read, before its
// second. It is killed there.
struct blocked_run {
  std::optional<started_program> program;
  int out = -1;  // the read end of its standard output
  std::size_t filler = 0;
  bool blocked = false;
};

blocked_run start_blocked(int in) {
  blocked_run b;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return b;
  const int size = fcntl(out[0], F_SETPIPE_SZ, 1);  // one page
  if (size <= static_cast<int>(power_base_prompt.size())) return b;
  b.filler = static_cast<std::size_t>(size) - power_base_prompt.size();
  write_all(out[1], std::string(b.filler, '.'));
  launch how;
  how.in = in;
  how.out = out[1];
  b.program.emplace(power_program(), how);
  close(out[1]);
  b.out = out[0];
  const auto until = deadline_after(patience_ms);
  int held = 0;
  while ((ioctl(b.out, FIONREAD, &held) != 0 || held < size) && steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(2));
  // Asleep after the first prompt went out: only the second prompt's write can
  // put it to sleep, as a file or a pipe that holds data never does.
  int asleep = 0;
  while (asleep < 3 && steady_clock::now() < until) {
    asleep = state_of(b.program->pid()) == 'S' ? asleep + 1 : 0;
    std::this_thread::sleep_for(milliseconds(20));
  }
  b.blocked = held == size && asleep == 3;
  return b;
}

struct stop_case {
  shared_kind kind;
  std::size_t spaces_before;  // white space before the first number
};
std::ostream& operator<<(std::ostream& os, const stop_case& c) {
  return os << c.kind << ", " << c.spaces_before << " spaces first";
}

class stopped_between_reads : public testing::TestWithParam<stop_case> {};
TEST_P(stopped_between_reads, leaves_the_input_behind_the_first_number) {
  const stop_case& c = GetParam();
  const shared_input in(c.kind, spaces(c.spaces_before) + "2\n10\nrest");
  ASSERT_GE(in.fd(), 0);
  blocked_run b = start_blocked(in.fd());
  ASSERT_TRUE(b.program);
  EXPECT_TRUE(b.blocked);
  b.program->kill_now();
  const run_result r = b.program->finish();
  close(b.out);
  EXPECT_EQ(r.signal, SIGKILL) << "exit status " << r.exit_code;
  EXPECT_EQ(in.rest().text, "\n10\nrest");
}
// The pipe's writer must be done before the run starts, or the run could
// sleep waiting for it; so its text fits in the pipe at once.
INSTANTIATE_TEST_SUITE_P(all, stopped_between_reads,
                         testing::Values(stop_case{shared_kind::file, 0},
                                         stop_case{shared_kind::file, 70'000},
                                         stop_case{shared_kind::pipe, 0},
                                         stop_case{shared_kind::pipe, 1000}));

// A file that grows while the program is between its reads: the second read
// finds what was added.
TEST(growing_file, second_read_sees_what_was_added) {
  const std::string path = testing::TempDir() + "handoff_growing_" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << "2\n";
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  blocked_run b = start_blocked(in);
  ASSERT_TRUE(b.program);
  EXPECT_TRUE(b.blocked);
  std::ofstream(path, std::ios::binary | std::ios::app) << "10\n";
  const drained out = read_to_end(b.out, deadline_after(patience_ms));
  close(b.out);
  const run_result r = b.program->finish();
  close(in);
  unlink(path.c_str());
  EXPECT_EQ(as_lines(out.text), std::string(b.filler, '.') + power_prompts + "2^10 = 1024");
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal;
}

// --- Answers typed one at a time into a pipe --------------------------------------

// Each answer is written only once its prompt has appeared, so a run that
// waited for more than the number it reads would never show the next prompt.
struct answer_case {
  std::string first;
  std::string written;      // after the prompts, with 10 as the second answer
  bool second_read = true;  // a failed first read leaves the second nothing to wait for
};
std::ostream& operator<<(std::ostream& os, const answer_case& c) { return os << '"' << c.first << '"'; }

class answered_through_a_pipe : public testing::TestWithParam<answer_case> {};
TEST_P(answered_through_a_pipe, shows_each_prompt_at_once) {
  const answer_case& c = GetParam();
  constexpr int prompt_timeout_ms = 20'000;
  std::vector<std::pair<std::string, std::string>> answers{{power_base_prompt, c.first}};
  if (c.second_read) answers.emplace_back(power_exponent_prompt, "10\n");
  const dialogue_result r = run_dialogue(power_program(), answers, prompt_timeout_ms);
  EXPECT_TRUE(r.prompts_seen) << r.out;
  EXPECT_EQ(r.out, power_prompts + c.written);
  EXPECT_EQ(r.exit_code, 0);
}
// The first answer ends the number in each way the reader can stop: after a
// digit, a point, an exponent, a sign; or fails it.
INSTANTIATE_TEST_SUITE_P(
    all, answered_through_a_pipe,
    testing::Values(answer_case{"2\n", "2^10 = 1024"}, answer_case{"2.\n", "2^10 = 1024"},
                    answer_case{".5\n", "0.5^10 = 0.000976562"}, answer_case{"2e0\n", "2^10 = 1024"},
                    answer_case{"+2E+0\n", "2^10 = 1024"}, answer_case{"-2\n", "-2^10 = 1024"},
                    answer_case{"  2  \n", "2^10 = 1024"}, answer_case{"2\r\n", "2^10 = 1024"},
                    answer_case{"x\n", "0^0 = 1", false}, answer_case{"1e\n", "0^0 = 1", false},
                    answer_case{"-\n", "0^0 = 1", false},
                    answer_case{"1e39\n", "3.40282e+038^0 = 1", false}));

// --- An input that another process made non-blocking ---------------------------

enum class channel { pipe, socket, tcp };
std::string name_of(channel c) {
  return c == channel::pipe ? "pipe" : c == channel::socket ? "socket" : "tcp";
}
std::ostream& operator<<(std::ostream& os, channel c) { return os << name_of(c); }

// A TCP connection over the loopback interface: [0] the side accepted, [1] the side that connected.
bool tcp_connection(int fds[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  auto* const any = reinterpret_cast<sockaddr*>(&address);
  bool ok = listener >= 0 && bind(listener, any, size) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, any, &size) == 0;
  fds[1] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && fds[1] >= 0 && connect(fds[1], any, size) == 0;
  fds[0] = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) close(listener);
  if (fds[0] < 0 && fds[1] >= 0) close(fds[1]);
  return fds[0] >= 0;
}

bool make_channel(channel c, int fds[2]) {
  switch (c) {
    case channel::pipe:
      return pipe2(fds, O_CLOEXEC) == 0;
    case channel::socket:
      return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
    case channel::tcp:
      return tcp_connection(fds);
  }
  return false;
}

// Sends the pieces to fd and closes it. Each piece goes only once `reader` has
// been seen asleep, waiting for it, and a pause later, so that its wait lasts
// however slow the machine.
pid_t slow_writer(int fd, const std::vector<std::string>& pieces, milliseconds pause, pid_t reader) {
  const pid_t pid = fork();
  if (pid == 0) {
    const auto until = deadline_after(patience_ms);
    for (const std::string& piece : pieces) {
      for (char state = state_of(reader); state != 'S' && state != 'Z' && state != '?';
           state = state_of(reader)) {
        if (steady_clock::now() > until) break;
        std::this_thread::sleep_for(milliseconds(1));
      }
      std::this_thread::sleep_for(pause);
      if (!write_all(fd, piece)) _exit(1);
    }
    _exit(0);
  }
  close(fd);
  return pid;
}

class non_blocking_input : public testing::TestWithParam<channel> {};
// Nothing is there yet when the program first reads, and the number comes in
// two pieces: "no data yet" is waited for, not taken for the end.
TEST_P(non_blocking_input, waits_for_input_that_comes_later) {
  int fds[2];
  ASSERT_TRUE(make_channel(GetParam(), fds));
  ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  launch how;
  how.in = fds[0];
  started_program program(power_program(), how);
  close(fds[0]);
  const pid_t writer = slow_writer(fds[1], {"2", " 1", "0\n"}, milliseconds(50), program.pid());
  const run_result r = program.finish();
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(r.out, power_prompts + "2^10 = 1024");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal;
}
INSTANTIATE_TEST_SUITE_P(all, non_blocking_input, testing::Values(channel::pipe, channel::socket),
                         [](const auto& info) { return name_of(info.param); });

// --- Waits interrupted by a signal, in this process -------------------------------

volatile std::sig_atomic_t alarms = 0;
extern "C" void count_alarm(int /*signal*/) { alarms = alarms + 1; }

// The layer itself, with standard input replaced: a handler installed without
// SA_RESTART makes every wait it interrupts fail with EINTR, which the layer
// must retry. (The programs install no handler; a library around them may.)
class interrupted_wait : public testing::TestWithParam<std::tuple<channel, bool>> {};
TEST_P(interrupted_wait, reads_on_after_the_signal) {
  const auto& [c, non_blocking] = GetParam();
  int fds[2];
  ASSERT_TRUE(make_channel(c, fds));
  if (non_blocking) {
    ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  }
  const int saved_stdin = dup(0);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(dup2(fds[0], 0), 0);
  close(fds[0]);

  struct sigaction handler {};
  handler.sa_handler = count_alarm;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &handler, &previous), 0);
  alarms = 0;
  const itimerval every_5ms{{0, 5000}, {0, 5000}};
  setitimer(ITIMER_REAL, &every_5ms, nullptr);
  const pid_t writer = slow_writer(fds[1], {"2.5", " 7\n"}, milliseconds(50), getpid());

  console::input_state state;
  float first = 0;
  float second = 0;
  {
    const owned_stdin_source source = new_stdin_source();
    console::scan_number(*source, state, first);
    source->after_read();
    console::scan_number(*source, state, second);
    source->after_read();
  }

  const itimerval stop{};
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  dup2(saved_stdin, 0);
  close(saved_stdin);
  waitpid(writer, nullptr, 0);

  EXPECT_EQ(first, 2.5F);
  EXPECT_EQ(second, 7.0F);
  EXPECT_FALSE(state.failed);
  EXPECT_GT(alarms, 0);
}
INSTANTIATE_TEST_SUITE_P(all, interrupted_wait,
                         testing::Combine(testing::Values(channel::pipe, channel::socket), testing::Bool()),
                         [](const auto& info) {
                           return name_of(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_non_blocking" : "_blocking");
                         });

// --- Standard output beyond its buffer, in this process ----------------------------

// The programs never write more between two flush points than the sink holds;
// text that does not fit still goes out whole and in order, a buffer at a time.
// Written by a child whose standard output is a pipe, which this process reads.
std::string written_through_the_sink(const std::vector<std::size_t>& sizes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "(no pipe)";
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    auto* sink = new console::stdout_sink;
    char next = 'a';
    for (const std::size_t size : sizes) {
      sink->write(std::string(size, next));
      next = next == 'z' ? 'a' : static_cast<char>(next + 1);
    }
    sink->flush();
    _exit(0);
  }
  close(fds[1]);
  const drained out = read_to_end(fds[0], deadline_after(patience_ms));
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return out.text;
}

TEST(stdout_sink, writes_text_longer_than_its_buffer_whole) {
  constexpr std::size_t buffer = 4096;
  const std::vector<std::vector<std::size_t>> cases = {
      {0}, {buffer}, {buffer + 1}, {10'000}, {buffer - 1, 2, buffer}, {100, 3 * buffer + 5, 7}};
  for (const auto& sizes : cases) {
    std::string want;
    char next = 'a';
    for (const std::size_t size : sizes) {
      want += std::string(size, next);
      next = next == 'z' ? 'a' : static_cast<char>(next + 1);
    }
    const std::string got = written_through_the_sink(sizes);
    EXPECT_EQ(got.size(), want.size()) << "first size " << sizes.front();
    EXPECT_TRUE(got == want) << "first size " << sizes.front();
  }
}

// --- Output beyond the file-size limit --------------------------------------------

// Writes past `ulimit -f` fail like any other write error: the output is cut
// at the limit, and the program still exits with 0 instead of dying by SIGXFSZ.
TEST(file_size_limit, cuts_the_output_and_exits_0) {
  constexpr rlim_t limit = 20;
  for (const calculator program : {power, cylinder}) {
    const std::string path = testing::TempDir() + "handoff_limited_" + std::to_string(getpid());
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    const shared_input in(shared_kind::pipe, "2 3\n");
    launch how;
    how.in = in.fd();
    how.out = out;
    how.in_child = [] {
      const rlimit small{limit, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &small);
    };
    const run_result r = started_program(path_of(program), how).finish();
    close(out);
    std::ifstream written(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
    const std::string whole =
        program == power ? power_prompts + "2^3 = 8" : cylinder_prompts + areas("62.8", "37.68");
    EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(as_lines(text), whole.substr(0, limit));
  }
}

// --- Every kind of stream, in one table ------------------------------------------

// What the runs of a case printed, one after the other (without anything the
// test put there first), what they left for the next reader, their exit
// statuses and their standard error.
struct stream_outcome {
  std::string printed;
  std::string left;
  std::vector<int> statuses;
  std::string err;
};

void add_run(stream_outcome& o, const run_result& r) {
  o.printed += r.out;
  o.err += r.err;
  o.statuses.push_back(r.timed_out ? -2 : r.exit_code);
}

// `{ first; second; ...; cat; }` on the open input `in`: each program in turn,
// the first with `in_child` run before it starts, then what is left.
stream_outcome runs_in_turn(int in, const std::vector<calculator>& programs,
                            const std::function<void()>& first_in_child = {}) {
  stream_outcome o;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    launch how;
    how.in = in;
    if (i == 0) how.in_child = first_in_child;
    add_run(o, started_program(path_of(programs[i]), how).finish());
  }
  o.left = read_to_end(in, deadline_after(patience_ms)).text;
  return o;
}

// The same where the input stays open during the runs: `after_runs` lets it
// end, or else what it holds then is what is left.
stream_outcome runs_in_turn_then(int in, const std::vector<calculator>& programs,
                                 const std::function<void()>& after_runs) {
  stream_outcome o;
  for (const calculator program : programs) {
    launch how;
    how.in = in;
    add_run(o, started_program(path_of(program), how).finish());
  }
  after_runs();
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
  char rest[4096];
  for (ssize_t n = 0; (n = read(in, rest, sizeof rest)) > 0;)
    o.left.append(rest, static_cast<std::size_t>(n));
  return o;
}

// An input that holds `text`, its writer gone.
int pipe_holding(const std::string& text) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  write_all(fds[1], text);
  close(fds[1]);
  return fds[0];
}
int fifo_holding(const std::string& text) {
  const std::string path = testing::TempDir() + "handoff_fifo_" + std::to_string(getpid());
  unlink(path.c_str());
  if (mkfifo(path.c_str(), 0600) != 0) return -1;
  // Without O_NONBLOCK the reader's open would wait for a writer.
  const int in = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int out = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  unlink(path.c_str());
  if (in < 0 || out < 0) return -1;
  write_all(out, text);
  close(out);
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
  return in;
}
int socket_holding(const std::string& text) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  write_all(fds[1], text);
  close(fds[1]);
  return fds[0];
}

// A pipe in packet mode (its writer's O_DIRECT), the text written as one packet.
int packet_pipe_holding(const std::string& text) {
#if !defined(O_DIRECT)
  (void)text;
  return -1;
#else
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_DIRECT) != 0) return -1;
  const bool one_packet = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fds[1]);
  if (!one_packet) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
#endif
}
// A stream socket with a peek offset, set before anything was looked at: each
// peek starts where the last one stopped.
int socket_with_peek_offset_holding(const std::string& text) {
  const int in = socket_holding(text);
  const int from_the_start = 0;
  if (in >= 0 && setsockopt(in, SOL_SOCKET, SO_PEEK_OFF, &from_the_start, sizeof from_the_start) != 0) {
    close(in);
    return -1;
  }
  return in;
}

const std::string two_runs_input = "2 10\n3 4\nrest\n";
const std::string two_runs_printed = power_prompts + "2^10 = 1024" + power_prompts + "3^4 = 81";

stream_outcome two_runs_and_cat(int (*holding)(const std::string&)) {
  const int in = holding(two_runs_input);
  if (in < 0) return {"(no input)", "", {}, ""};
  stream_outcome o = runs_in_turn(in, {power, power});
  close(in);
  return o;
}

// A TCP input whose low-water mark is the whole text: the first look sees it
// all, and no later look sees as much. The writer stays until the runs are over.
stream_outcome tcp_low_water_mark() {
  int fds[2];
  if (!tcp_connection(fds)) return {"(no loopback)", "", {}, ""};
  const int mark = static_cast<int>(two_runs_input.size());
  stream_outcome o;
  if (setsockopt(fds[0], SOL_SOCKET, SO_RCVLOWAT, &mark, sizeof mark) == 0) {
    write_all(fds[1], two_runs_input);
    o = runs_in_turn_then(fds[0], {power, power}, [&] { shutdown(fds[1], SHUT_WR); });
  } else {
    o.err = "(SO_RCVLOWAT refused)";
  }
  close(fds[0]);
  close(fds[1]);
  return o;
}

// Messages, each its own datagram or record, their writer gone: a read takes
// one whole, so the rest of a message goes with the run that reads it.
stream_outcome messages_to_two_runs(int type) {
  int fds[2];
  if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) != 0) return {"(no socket)", "", {}, ""};
  for (const std::string message : {"2 10\n", "3 4\n", "rest\n"})
    send(fds[1], message.data(), message.size(), 0);
  close(fds[1]);
  stream_outcome o = runs_in_turn_then(fds[0], {power, power}, [] {});
  close(fds[0]);
  return o;
}

// Standard input and output one connection, as under inetd: the client sends
// both answers at once and reads what comes back until the connection ends,
// which must be its end, not a reset that drops what the run wrote last.
stream_outcome one_connection(channel c) {
  int fds[2];
  if (!make_channel(c, fds)) return {"(no loopback)", "", {}, ""};
  write_all(fds[1], "2 3\n");
  launch how;
  how.in = fds[0];
  how.out = fds[0];
  started_program run(cylinder_program(), how);
  close(fds[0]);  // the run's alone, so that its end ends the connection
  const drained answer = read_to_end(fds[1], deadline_after(patience_ms));
  close(fds[1]);
  stream_outcome o;
  add_run(o, run.finish());
  o.printed = as_lines(answer.text);
  if (answer.failed) o.err += "(connection reset)";
  if (answer.timed_out) o.err += "(connection not ended)";
  return o;
}

// As on the systems where a terminal can be sought (macOS, OpenBSD): every
// lseek of standard input succeeds and moves nothing. A seccomp filter, set
// in the run's process before it starts, returns 0 for the call without
// making it; false where none can be set here.
bool seeks_of_input_do_nothing() {
#if defined(__x86_64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_lseek, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // its low half
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),  // no error: the call returns 0
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
#else
  return false;
#endif
}

// A line typed at a terminal, 2 10 3: the run reads the whole line, as stdio
// does, and the 3 goes with it instead of waiting for the next program. Also
// where a terminal can be sought: it is still no file, whose offset a run
// would set back and so lose the rest of the line.
stream_outcome typed_line_at_a_terminal(bool seek_succeeds) {
  int screen = -1;
  int tty = -1;
  if (openpty(&screen, &tty, nullptr, nullptr, nullptr) != 0) return {"(no terminal)", "", {}, ""};
  fcntl(screen, F_SETFD, FD_CLOEXEC);
  fcntl(tty, F_SETFD, FD_CLOEXEC);
  write_all(screen, "2 10 3\n");
  launch how;
  how.in = tty;
  if (seek_succeeds) {
    how.in_child = [] {
      if (!seeks_of_input_do_nothing()) _exit(3);
    };
  }
  stream_outcome o;
  add_run(o, started_program(power_program(), how).finish());
  if (seek_succeeds && o.statuses == std::vector<int>{3}) o.printed = "(no seccomp filter here)";
  // A read gives a whole line, and no line is there once the run has taken it.
  fcntl(tty, F_SETFL, fcntl(tty, F_GETFL) | O_NONBLOCK);
  char rest[64];
  const ssize_t n = read(tty, rest, sizeof rest);
  if (n > 0) o.left.assign(rest, static_cast<std::size_t>(n));
  close(tty);
  close(screen);
  return o;
}

// Until every one of the processes waits (asleep three looks in a row) or has ended.
void until_asleep_or_ended(const std::vector<pid_t>& pids) {
  const auto until = deadline_after(patience_ms);
  for (int asleep = 0; asleep < 3 && steady_clock::now() < until;) {
    const bool all = std::all_of(pids.begin(), pids.end(), [](pid_t pid) {
      const char state = state_of(pid);
      return state == 'S' || state == 'Z' || state == '?';
    });
    asleep = all ? asleep + 1 : 0;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// Standard output a pipe of one page that another process made non-blocking
// and that is full when the run starts: every write fails with EAGAIN until
// the reader, which comes only once the run waits, takes the page.
stream_outcome full_output_for_a_moment(calculator program) {
  stream_outcome o;
  int out[2];
  const int in = pipe_holding("2 3\n");
  if (in < 0 || pipe2(out, O_CLOEXEC) != 0) return {"(no pipes)", "", {}, ""};
  const int size = fcntl(out[0], F_SETPIPE_SZ, 1);
  write_all(out[1], std::string(static_cast<std::size_t>(std::max(size, 0)), '.'));
  fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  launch how;
  how.in = in;
  how.out = out[1];
  started_program run(path_of(program), how);
  close(out[1]);
  until_asleep_or_ended({run.pid()});
  const drained written = read_to_end(out[0], deadline_after(patience_ms));
  close(out[0]);
  add_run(o, run.finish());
  o.printed = as_lines(written.text.substr(std::min(written.text.size(), static_cast<std::size_t>(size))));
  o.left = read_to_end(in, deadline_after(patience_ms)).text;
  close(in);
  return o;
}

// A terminal in raw mode that another process made non-blocking, and whose
// screen nobody reads: written full, one byte of the screen read, and then
// at most `most` bytes more written into the room that the read makes.
struct cramped_terminal {
  int screen = -1;
  int tty = -1;
  std::size_t room = 0;  // the bytes written after the read
};
cramped_terminal raw_terminal_filled(std::size_t most) {
  cramped_terminal t;
  if (openpty(&t.screen, &t.tty, nullptr, nullptr, nullptr) != 0) return t;
  fcntl(t.screen, F_SETFD, FD_CLOEXEC);
  fcntl(t.tty, F_SETFD, FD_CLOEXEC);
  termios mode{};
  tcgetattr(t.tty, &mode);
  cfmakeraw(&mode);
  tcsetattr(t.tty, TCSANOW, &mode);
  fcntl(t.tty, F_SETFL, fcntl(t.tty, F_GETFL) | O_NONBLOCK);
  while (write(t.tty, "x", 1) == 1) {
  }
  // The room comes once the system has moved the bytes behind the one read
  // up to the screen, which then holds as many as before; poll() would not
  // say so while the room is small.
  int held = 0;
  char one = 0;
  if (ioctl(t.screen, FIONREAD, &held) != 0 || read(t.screen, &one, 1) != 1) return t;
  const auto until = deadline_after(patience_ms);
  for (int now = 0; ioctl(t.screen, FIONREAD, &now) == 0 && now < held && steady_clock::now() < until;)
    std::this_thread::sleep_for(milliseconds(1));
  while (t.room < most && write(t.tty, "x", 1) == 1) ++t.room;
  return t;
}
void close_terminal(const cramped_terminal& t) {
  if (t.tty >= 0) close(t.tty);
  if (t.screen >= 0) close(t.screen);
}

// Standard output that terminal, with 12 bytes of room when the run starts:
// the first prompt goes out in a short write, and then the rest of it once
// the screen is read. The room is found on a terminal filled alike, and
// another is filled to see that a prompt's write there is short.
constexpr std::size_t room_for_part_of_a_prompt = 12;
stream_outcome short_write_to_a_terminal() {
  const cramped_terminal measured = raw_terminal_filled(SIZE_MAX);
  close_terminal(measured);
  if (measured.room <= room_for_part_of_a_prompt) return {"(no room on a terminal)", "", {}, ""};
  const std::size_t filled = measured.room - room_for_part_of_a_prompt;
  const cramped_terminal rehearsal = raw_terminal_filled(filled);
  const ssize_t first = write(rehearsal.tty, power_base_prompt.data(), power_base_prompt.size());
  close_terminal(rehearsal);
  if (first <= 0 || first >= static_cast<ssize_t>(power_base_prompt.size()))
    return {"(no short write to a terminal here)", "", {}, ""};
  const cramped_terminal t = raw_terminal_filled(filled);
  const int in = pipe_holding("2 3\n");
  launch how;
  how.in = in;
  how.out = t.tty;
  started_program run(power_program(), how);
  close(t.tty);                        // the run's alone, so that its end ends the screen
  until_asleep_or_ended({run.pid()});  // the screen is read only once the run waits for room
  const drained screen = read_to_end(t.screen, deadline_after(patience_ms));
  close(t.screen);
  stream_outcome o;
  add_run(o, run.finish());
  o.printed = screen.text.substr(std::min(screen.text.find_first_not_of('x'), screen.text.size()));
  o.left = read_to_end(in, deadline_after(patience_ms)).text;
  close(in);
  return o;
}

// power has taken its base and waits to write its second prompt when another
// reader takes the rest of the pipe, and new input follows: the second read
// must look at the pipe again, not use what it saw before.
stream_outcome reader_between_two_reads() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {"(no pipe)", "", {}, ""};
  write_all(fds[1], "2\n10\n");
  blocked_run b = start_blocked(fds[0]);
  stream_outcome o;
  if (!b.program || !b.blocked) o.err = "(power did not wait on its second prompt)";
  char taken[16];
  const ssize_t n = read(fds[0], taken, sizeof taken);
  o.left.assign(taken, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  write_all(fds[1], "5 6\n");
  close(fds[1]);
  const drained out = read_to_end(b.out, deadline_after(patience_ms));
  close(b.out);
  if (b.program) add_run(o, b.program->finish());
  o.printed = as_lines(out.text).substr(std::min(out.text.size(), b.filler));
  o.left += read_to_end(fds[0], deadline_after(patience_ms)).text;
  close(fds[0]);
  return o;
}

// The first run under `ulimit -n limit`: 4 leaves it no descriptor for a
// private pipe, 5 one pipe but none for the lock.
stream_outcome descriptor_limit(rlim_t limit, const std::string& input) {
  const int in = pipe_holding(input);
  stream_outcome o = runs_in_turn(in, {power, power}, [limit] {
    // Its three streams alone, as a shell starts it, whatever this process inherited.
    close_range(3, ~0U, 0);
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    now.rlim_cur = limit;
    setrlimit(RLIMIT_NOFILE, &now);
  });
  close(in);
  return o;
}

// Runs that read one pipe at the same time: they all wait on the empty pipe
// when its lines come, at once, as many as they read, and each number must go
// to one run. What they printed is given as the numbers they read, in order;
// a round again with fresh runs, since which runs meet is chance.
constexpr int runs_together = 8;
constexpr int rounds_together = 3;
std::string in_order(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  std::ostringstream text;
  for (const int n : numbers) text << n << ' ';
  return text.str();
}
std::string numbers_of_lines() {
  std::vector<int> numbers;
  for (int i = 1; i <= runs_together * rounds_together; ++i) numbers.insert(numbers.end(), {i, 1});
  return in_order(numbers);
}
stream_outcome runs_at_once(channel c) {
  stream_outcome o;
  std::vector<int> numbers;
  for (int round = 0; round < rounds_together; ++round) {
    int fds[2];
    if (!make_channel(c, fds)) return {"(no channel)", "", {}, ""};
    std::vector<started_program> runs;
    std::vector<pid_t> pids;
    for (int k = 0; k < runs_together; ++k) {
      launch how;
      how.in = fds[0];
      pids.push_back(runs.emplace_back(power_program(), how).pid());
    }
    until_asleep_or_ended(pids);
    std::string lines;
    for (int k = 1; k <= runs_together; ++k) lines += std::to_string(round * runs_together + k) + " 1\n";
    write_all(fds[1], lines);
    close(fds[1]);
    for (started_program& run : runs) {
      const run_result r = run.finish();
      add_run(o, r);
      int base = 0;
      int exponent = 0;
      const std::size_t after_prompts = std::min(r.out.size(), power_prompts.size());
      if (std::sscanf(r.out.c_str() + after_prompts, "%d^%d", &base, &exponent) == 2)
        numbers.insert(numbers.end(), {base, exponent});
    }
    o.left += read_to_end(fds[0], deadline_after(patience_ms)).text;
    close(fds[0]);
  }
  o.printed = in_order(numbers);
  return o;
}

// A file opened for direct I/O, read by two runs: the second starts at an
// offset that no direct read may start at.
stream_outcome direct_io_file() {
#if !defined(O_DIRECT)
  return {"(no direct I/O here)", "", {}, ""};
#else
  const std::string path = testing::TempDir() + "handoff_direct_" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << spaces(5000) << two_runs_input;
  const int in = open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (in < 0) {
    unlink(path.c_str());
    return {"(no direct I/O here)", "", {}, ""};
  }
  stream_outcome o;
  for (int run = 0; run < 2; ++run) {
    launch how;
    how.in = in;
    add_run(o, started_program(power_program(), how).finish());
  }
  // A direct read of the rest would need an aligned buffer: it is read through another descriptor.
  std::ifstream file(path, std::ios::binary);
  file.seekg(lseek(in, 0, SEEK_CUR));
  o.left.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  close(in);
  unlink(path.c_str());
  return o;
#endif
}

// A Windows anonymous pipe, made by a Windows helper under Wine, which runs
// power on it twice and then writes what is left: the programs' output first,
// then the rest. Wine cannot stand in with a pipe of this system (it cannot
// look into one), so only a pipe of Wine's own shows Windows' behaviour.
// CALCULATORS_PIPE_FEEDER names the helper (.ci/windows builds it).
stream_outcome windows_pipe() {
  const char* feeder = std::getenv("CALCULATORS_PIPE_FEEDER");
  if (feeder == nullptr) return {"(no CALCULATORS_PIPE_FEEDER)", "", {}, ""};
  run_options options;
  options.env = {{"FEED_INPUT", two_runs_input}, {"FEED_PROGRAMS", power_program() + "|" + power_program()}};
  const run_result r = run_program(feeder, options);
  stream_outcome o;
  add_run(o, r);
  o.printed = r.out.substr(0, std::min(r.out.size(), two_runs_printed.size()));
  o.left = r.out.substr(o.printed.size());
  return o;
}

struct stream_case {
  std::string name;
  std::function<stream_outcome()> run;
  std::string printed;
  std::string left;
  std::size_t runs;
  enum {
    everywhere,
    own_processes,
    windows_feeder,
    direct_io,
    loopback,
    short_write,
    seccomp
  } needs = everywhere;
};
std::ostream& operator<<(std::ostream& os, const stream_case& c) { return os << c.name; }

// Built with the sanitizers, as the programs of the same build then are: their
// runtime opens descriptors of its own, which a limit of 4 or 5 refuses.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

class every_kind_of_stream : public testing::TestWithParam<stream_case> {};
TEST_P(every_kind_of_stream, gives_every_byte_once_to_the_right_reader) {
  const stream_case& c = GetParam();
  // An emulator's own descriptors count against the run's limit, as do a sanitizer's.
  if (c.needs == stream_case::own_processes && through_runner()) GTEST_SKIP() << "through an emulator";
  if (c.needs == stream_case::own_processes && sanitized) GTEST_SKIP() << "with the sanitizers";
  if (c.needs == stream_case::windows_feeder && std::getenv("CALCULATORS_PIPE_FEEDER") == nullptr)
    GTEST_SKIP() << "no Windows pipe helper (CALCULATORS_PIPE_FEEDER), as under .ci/windows";
  const stream_outcome o = c.run();
  if (c.needs == stream_case::direct_io && o.printed == "(no direct I/O here)") GTEST_SKIP() << o.printed;
  if (c.needs == stream_case::loopback && o.printed == "(no loopback)") GTEST_SKIP() << o.printed;
  if (c.needs == stream_case::short_write && o.printed.starts_with("(no ")) GTEST_SKIP() << o.printed;
  if (c.needs == stream_case::seccomp && o.printed == "(no seccomp filter here)") GTEST_SKIP() << o.printed;
  EXPECT_EQ(o.printed, c.printed);
  EXPECT_EQ(o.left, c.left);
  EXPECT_EQ(o.statuses, std::vector<int>(c.runs, 0));
  EXPECT_EQ(o.err, "");
}
INSTANTIATE_TEST_SUITE_P(
    all, every_kind_of_stream,
    testing::Values(
        stream_case{"full_non_blocking_output_power", [] { return full_output_for_a_moment(power); },
                    power_prompts + "2^3 = 8", "\n", 1},
        stream_case{"full_non_blocking_output_cylinder", [] { return full_output_for_a_moment(cylinder); },
                    cylinder_prompts + areas("62.8", "37.68"), "\n", 1},
        stream_case{"short_write_to_a_terminal", short_write_to_a_terminal, power_prompts + "2^3 = 8", "\n",
                    1, stream_case::short_write},
        stream_case{"reader_between_two_reads", reader_between_two_reads, power_prompts + "2^5 = 32",
                    "\n10\n 6\n", 1},
        // With no descriptor to look with, the byte that ends a number goes with it.
        stream_case{"descriptor_limit_4", [] { return descriptor_limit(4, "2 10 3 4 rest"); },
                    power_prompts + "2^10 = 1024" + power_prompts + "3^4 = 81", " rest", 2,
                    stream_case::own_processes},
        stream_case{"descriptor_limit_5", [] { return descriptor_limit(5, "2 10x3 4"); },
                    power_prompts + "2^10 = 1024" + power_prompts + "0^0 = 1", "x3 4", 2,
                    stream_case::own_processes},
        stream_case{"runs_at_once", [] { return runs_at_once(channel::pipe); }, numbers_of_lines(),
                    std::string(rounds_together, '\n'), std::size_t{runs_together} * rounds_together},
        stream_case{"runs_at_once_on_a_socket", [] { return runs_at_once(channel::socket); },
                    numbers_of_lines(), std::string(rounds_together, '\n'),
                    std::size_t{runs_together} * rounds_together},
        stream_case{"socket", [] { return two_runs_and_cat(socket_holding); }, two_runs_printed, "\nrest\n",
                    2},
        // A look that would start behind the bytes looked at before: one byte at a time.
        stream_case{"socket_with_a_peek_offset",
                    [] { return two_runs_and_cat(socket_with_peek_offset_holding); }, two_runs_printed,
                    "rest\n", 2},
        // A look that would wait for more than the run's bytes: one byte at a time.
        stream_case{"tcp_with_a_low_water_mark", tcp_low_water_mark, two_runs_printed, "rest\n", 2,
                    stream_case::loopback},
        stream_case{"datagram_socket", [] { return messages_to_two_runs(SOCK_DGRAM); }, two_runs_printed,
                    "rest\n", 2},
        stream_case{"seqpacket_socket", [] { return messages_to_two_runs(SOCK_SEQPACKET); }, two_runs_printed,
                    "rest\n", 2},
        stream_case{"one_connection_unix", [] { return one_connection(channel::socket); },
                    cylinder_prompts + areas("62.8", "37.68"), "", 1},
        stream_case{"one_connection_tcp", [] { return one_connection(channel::tcp); },
                    cylinder_prompts + areas("62.8", "37.68"), "", 1, stream_case::loopback},
        stream_case{"terminal_line", [] { return typed_line_at_a_terminal(false); },
                    power_prompts + "2^10 = 1024", "", 1},
        stream_case{"terminal_line_where_a_seek_succeeds", [] { return typed_line_at_a_terminal(true); },
                    power_prompts + "2^10 = 1024", "", 1, stream_case::seccomp},
        stream_case{"fifo", [] { return two_runs_and_cat(fifo_holding); }, two_runs_printed, "\nrest\n", 2},
        stream_case{"packet_pipe", [] { return two_runs_and_cat(packet_pipe_holding); }, two_runs_printed,
                    "\nrest\n", 2},
        stream_case{"pipe", [] { return two_runs_and_cat(pipe_holding); }, two_runs_printed, "\nrest\n", 2},
        stream_case{"direct_io_file", direct_io_file, two_runs_printed, "\nrest\n", 2,
                    stream_case::direct_io},
        stream_case{"windows_pipe_under_wine", windows_pipe, two_runs_printed, "\nrest\n", 1,
                    stream_case::windows_feeder}),
    [](const auto& info) { return info.param.name; });

}  // namespace
