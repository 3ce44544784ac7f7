#include "run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

// Moves fd onto target in the child, or closes target when fd is -1.
void place(int fd, int target) {
  if (fd < 0) {
    close(target);
  } else if (fd != target) {
    dup2(fd, target);
  } else {
    fcntl(fd, F_SETFD, 0);
  }
}

std::string from_environment(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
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

run_result run_program(const std::string& path, const run_options& options) {
  // The test process must survive writing to a program that has exited.
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  int err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  int child_out = out[1];
  if (options.stdout_path) child_out = open(options.stdout_path->c_str(), O_WRONLY | O_CLOEXEC);
  if (options.close_stdout) child_out = -1;
  if (options.stdout_reader_gone) {
    close(out[0]);
    out[0] = -1;
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Restore the default the programs would get from a shell.
    signal(SIGPIPE, SIG_DFL);
    int child_in = in[0];
    if (options.stdin_path) child_in = open(options.stdin_path->c_str(), O_RDONLY | O_CLOEXEC);
    place(options.close_stdin ? -1 : child_in, 0);
    place(child_out, 1);
    place(err[1], 2);
    for (const auto& [name, value] : options.env) {
      if (value == "\x01")
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    exec_program(path);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.stdout_path && child_out >= 0) close(child_out);

  run_result result;
  std::size_t written = 0;
  int to_child = in[1];
  if (options.input.empty()) {
    close(to_child);
    to_child = -1;
  }
  int from_out = out[0];
  int from_err = err[0];
  char buffer[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
  while (to_child >= 0 || from_out >= 0 || from_err >= 0) {
    pollfd fds[3] = {{to_child, POLLOUT, 0}, {from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = left.count() > 0 ? poll(fds, 3, static_cast<int>(left.count())) : 0;
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    if (ready == 0) {  // too long: the status will show the kill
      kill(pid, SIGKILL);
      for (int fd : {to_child, from_out, from_err})
        if (fd >= 0) close(fd);
      break;
    }
    if (to_child >= 0 && fds[0].revents != 0) {
      const ssize_t n = write(to_child, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == options.input.size()) {
        close(to_child);
        to_child = -1;
      }
    }
    const auto drain = [&](int& fd, short revents, std::string& into) {
      if (fd < 0 || revents == 0) return;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fd);
        fd = -1;
      }
    };
    drain(from_out, fds[1].revents, result.out);
    drain(from_err, fds[2].revents, result.err);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = as_lines(result.out);
  return result;
}

dialogue_result run_dialogue(const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& prompt_answer,
                             int timeout_ms) {
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  make_pipe(in);
  make_pipe(out);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    place(in[0], 0);
    place(out[1], 1);
    exec_program(path);
  }
  close(in[0]);
  close(out[1]);
  dialogue_result result;
  result.prompts_seen = true;
  char buffer[4096];
  std::string raw;
  // Prompts are matched against the output as the tests expect it. A CR at
  // the end may still be waiting for its LF, so it is not matched yet.
  const auto shown = [&raw] {
    return raw.empty() || raw.back() != '\r' ? as_lines(raw) : as_lines(raw.substr(0, raw.size() - 1));
  };
  // What the program may write beyond a prompt before it waits (when its
  // input has failed, say) is matched against the next prompts in turn.
  std::size_t matched = 0;
  for (const auto& [prompt, answer] : prompt_answer) {
    const std::string expected = result.out.substr(0, matched) + prompt;
    while (result.out.size() < expected.size()) {
      pollfd fd{out[0], POLLIN, 0};
      if (poll(&fd, 1, timeout_ms) <= 0) break;
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      raw.append(buffer, static_cast<std::size_t>(n));
      result.out = shown();
    }
    if (result.out.compare(0, expected.size(), expected) != 0) {
      result.prompts_seen = false;
      break;
    }
    matched = expected.size();
    if (write(in[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
  }
  close(in[1]);
  // A program that never ends is stopped, so that its test fails in seconds.
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = as_lines(raw);
  return result;
}
