#include "run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string from_environment(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

int ms_left(deadline until) {
  const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

// poll(2) until the deadline, retried when a signal interrupts it; 0 once the
// deadline has passed, even where a stream is ready, so that a stream that
// never goes quiet does not outlast it. at_once: only what is ready now.
int poll_until(pollfd* fds, nfds_t count, deadline until, bool at_once = false) {
  for (;;) {
    const int left = at_once ? 0 : ms_left(until);
    const int ready = left > 0 || at_once ? poll(fds, count, left) : 0;
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

// Moves fd onto target in the child, or closes target when fd is `closed`.
void place(int fd, int target) {
  if (fd == launch::closed) {
    close(target);
  } else if (fd != target) {
    dup2(fd, target);
  } else {
    fcntl(fd, F_SETFD, 0);
  }
}

// The child's end of a stream, and this process's end when it is a pipe.
struct stream_ends {
  int child = launch::closed;
  int test = -1;
};
stream_ends ends_of(int how, bool child_reads) {
  if (how != launch::piped) return {how, -1};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  return child_reads ? stream_ends{fds[0], fds[1]} : stream_ends{fds[1], fds[0]};
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::string power_program() { return from_environment("CALCULATORS_POWER", POWER_PATH); }
std::string cylinder_program() { return from_environment("CALCULATORS_CYLINDER", CYLINDER_PATH); }
bool through_runner() { return !from_environment("CALCULATORS_RUNNER", "").empty(); }

std::string as_lines(const std::string& out) {
  if (from_environment("CALCULATORS_LINE_END", "lf") != std::string("crlf")) return out;
  std::string lines;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    // A bare line end stays visibly wrong, so that the comparison fails.
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) lines += "<LF without CR>";
    lines += out[i];
  }
  return lines;
}

void exec_program(const std::string& path) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  std::vector<std::string> words;
  std::istringstream runner(from_environment("CALCULATORS_RUNNER", ""));
  for (std::string word; runner >> word;) words.push_back(word);
  words.push_back(path);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// --- Waits that end -------------------------------------------------------------

deadline deadline_after(int ms) { return steady_clock::now() + milliseconds(ms); }

namespace {

// Whether fd has bytes (or its end) to read before the deadline.
bool readable(int fd, deadline until) {
  pollfd p{fd, POLLIN, 0};
  return poll_until(&p, 1, until) > 0;
}

}  // namespace

bool write_all(int fd, std::string_view text, deadline until) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd, POLLOUT, 0};
    if (n < 0 && errno == EAGAIN && poll_until(&p, 1, until) > 0) continue;
    return false;
  }
  return true;
}

drained read_to_end(int fd, deadline until) {
  drained d;
  char buffer[4096];
  for (;;) {
    if (!readable(fd, until)) {
      d.timed_out = true;
      return d;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    d.failed = n < 0;
    if (n <= 0) return d;
    d.text.append(buffer, static_cast<std::size_t>(n));
  }
}

namespace {

// The wait status of a child once it has ended, with the resources it used;
// killed, and *killed set, if it has not ended by the deadline. -1, which is
// no exit, when there is nothing to wait for.
int wait_or_kill(pid_t pid, deadline until, rusage* usage, bool* killed) {
  int status = -1;
  // Short naps first: most programs have ended by the time this is asked.
  for (auto nap = milliseconds(1); wait4(pid, &status, WNOHANG, usage) == 0;
       nap = std::min(2 * nap, milliseconds(8))) {
    if (steady_clock::now() > until) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, usage);
      *killed = true;
      break;
    }
    std::this_thread::sleep_for(nap);
  }
  return status;
}

}  // namespace

// --- A started program ----------------------------------------------------------

started_program::started_program(const std::string& path, const launch& how)
    : wait_ms_(how.wait_ms), terminal_(how.terminal) {
  // This process must survive writing to a program that has exited.
  signal(SIGPIPE, SIG_IGN);
  stream_ends in;
  stream_ends out;
  stream_ends err;
  int tty = -1;  // the program's side of its terminal
  if (how.terminal) {
    int screen = -1;
    if (openpty(&screen, &tty, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    fcntl(screen, F_SETFD, FD_CLOEXEC);
    fcntl(tty, F_SETFD, FD_CLOEXEC);
    // Keys go in and the screen comes out on this one side; the input gets a
    // descriptor of its own so that each can be closed alone.
    in.test = fcntl(screen, F_DUPFD_CLOEXEC, 0);
    out.test = screen;
  } else {
    in = ends_of(how.in, true);
    out = ends_of(how.out, false);
    err = ends_of(how.err, false);
  }
  pid_ = fork();
  if (pid_ == 0) {
    if (tty >= 0) {
      login_tty(tty);  // a session of its own, with the terminal as its streams
    } else {
      place(in.child, 0);
      place(out.child, 1);
      place(err.child, 2);
    }
    for (const auto& [name, value] : how.env) {
      if (value == "\x01")
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (how.in_child) how.in_child();
    exec_program(path);
  }
  // The pipes' child ends are the child's alone; given descriptors stay the caller's.
  for (const stream_ends& s : {in, out, err})
    if (s.test >= 0 && s.child >= 0) close(s.child);
  if (tty >= 0) close(tty);
  in_ = in.test;
  out_ = out.test;
  err_ = err.test;
  if (pid_ < 0) {
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
    throw std::runtime_error("fork");
  }
  // A program that stops reading must not block the writes here beyond the wait.
  if (in_ >= 0) fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
}

started_program::started_program(started_program&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      wait_ms_(other.wait_ms_),
      out_text_(std::move(other.out_text_)),
      err_text_(std::move(other.err_text_)),
      timed_out_(other.timed_out_),
      terminal_(other.terminal_) {}

started_program::~started_program() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void started_program::close_input() { close_fd(in_); }
void started_program::close_output() { close_fd(out_); }
void started_program::kill_now() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  close_fd(in_);  // nothing reads it any more
}

void started_program::give_up() {
  kill_now();
  timed_out_ = true;
  close_fd(out_);
  close_fd(err_);
}

bool started_program::has_ended() const {
  siginfo_t info{};
  // WNOWAIT leaves it to be waited for, so that finish() still learns its status.
  return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

// Writes `input` and collects both outputs until the input is written and
// enough() holds; false if that cannot be, or not within the wait.
//
// The program's end is an end too, not only the end of its pipes: a process
// it started may hold them open long after. Under Wine the services that the
// first Windows program of a session starts keep that program's standard
// error for as long as the session lasts.
bool started_program::pump(std::string_view input, const std::function<bool()>& enough) {
  // How often a quiet program is looked at, to see whether it has ended.
  constexpr int look_every_ms = 10;
  const deadline until = deadline_after(wait_ms_);
  char buffer[65536];
  const auto collect = [&buffer](int& fd, short revents, std::string& into) {
    if (fd < 0 || revents == 0) return;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      close_fd(fd);  // its end; EIO for a terminal that the program has let go
    }
  };
  bool ended = false;
  while (!input.empty() || !enough()) {
    if (!input.empty() && in_ < 0) return false;
    if (input.empty() && out_ < 0 && err_ < 0) return false;
    pollfd fds[3] = {{input.empty() ? -1 : in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // Once it has ended, all it wrote is in the pipes already: no more waiting.
    const int ready = poll_until(fds, 3, std::min(until, deadline_after(look_every_ms)), ended);
    if (ready < 0) {
      give_up();
      return false;
    }
    if (ready == 0) {
      if (ended) {
        close_fd(in_);
        close_fd(out_);
        close_fd(err_);
      } else if (steady_clock::now() >= until) {
        give_up();
        return false;
      } else {
        ended = has_ended();
      }
      continue;
    }
    if (fds[0].fd >= 0 && fds[0].revents != 0) {
      const ssize_t n = write(in_, input.data(), input.size());
      if (n > 0) {
        input.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        close_fd(in_);  // the program has gone
      }
    }
    collect(out_, fds[1].revents, out_text_);
    collect(err_, fds[2].revents, err_text_);
  }
  return true;
}

bool started_program::send(std::string_view text) {
  return pump(text, [] { return true; });
}

bool started_program::read_until(const std::function<bool(const std::string&)>& enough) {
  bool done = false;
  pump({}, [&] { return (done = enough(out_text_)) || out_ < 0; });
  return done;
}

run_result started_program::finish() {
  close_input();
  pump({}, [this] { return out_ < 0 && err_ < 0; });
  run_result result;
  rusage usage{};
  const int status = pid_ > 0 ? wait_or_kill(pid_, deadline_after(wait_ms_), &usage, &timed_out_) : -1;
  pid_ = -1;
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // A terminal's screen holds the line ends that the terminal made.
  result.out = terminal_ ? out_text_ : as_lines(out_text_);
  result.err = err_text_;
  result.timed_out = timed_out_;
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

// --- Runs from start to end -------------------------------------------------------

run_result run_program(const std::string& path, const run_options& options) {
  launch how;
  how.env = options.env;
  how.wait_ms = options.timeout_ms;
  // Descriptors opened here for the child, closed once it has its own.
  std::vector<int> opened;
  const auto open_for_child = [&opened](const std::string& file, int flags) {
    const int fd = open(file.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open " + file);
    opened.push_back(fd);
    return fd;
  };
  if (options.stdin_path) how.in = open_for_child(*options.stdin_path, O_RDONLY);
  if (options.close_stdin) how.in = launch::closed;
  if (options.stdout_path) how.out = open_for_child(*options.stdout_path, O_WRONLY);
  if (options.close_stdout) how.out = launch::closed;
  if (options.stdout_reader_gone) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    close(fds[0]);
    opened.push_back(fds[1]);
    how.out = fds[1];
  }
  started_program program(path, how);
  for (const int fd : opened) close(fd);
  program.send(options.input);
  return program.finish();
}

dialogue_result run_dialogue(const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& prompt_answer,
                             int timeout_ms) {
  launch how;
  how.wait_ms = timeout_ms;
  started_program program(path, how);
  dialogue_result result;
  result.prompts_seen = true;
  // Prompts are matched against the output as the tests expect it. A CR at
  // the end may still be waiting for its LF, so it is not matched yet.
  std::string shown;
  const auto show = [&shown](const std::string& raw) {
    shown = raw.empty() || raw.back() != '\r' ? as_lines(raw) : as_lines(raw.substr(0, raw.size() - 1));
  };
  // What the program may write beyond a prompt before it waits (when its
  // input has failed, say) is matched against the next prompts in turn.
  std::size_t matched = 0;
  for (const auto& [prompt, answer] : prompt_answer) {
    const std::string expected = shown.substr(0, matched) + prompt;
    program.read_until([&](const std::string& raw) {
      show(raw);
      return shown.size() >= expected.size();
    });
    if (shown.compare(0, expected.size(), expected) != 0) {
      result.prompts_seen = false;
      break;
    }
    matched = expected.size();
    if (!program.send(answer)) break;
  }
  const run_result r = program.finish();
  result.out = r.out;
  result.exit_code = r.exit_code;
  return result;
}
