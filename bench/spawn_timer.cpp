// Starts each program RUNS times, in turn, with INPUT on standard input and
// standard output on /dev/null, and prints for each its median and least wall
// time from spawn to exit. Taking turns spreads any slow spell of the machine
// over all the programs alike. With --pipe the input comes through a pipe from
// `cat INPUT`, with --writer WRITER from `WRITER INPUT` (a writer that copies
// nothing, say), and the time runs until both have exited.
//
// It reports no memory: posix_spawn runs the child in the timer's own memory
// until exec, and the kernel counts that peak as the child's, so a child's
// peak measured here is the timer's. bench/run.sh measures memory with
// /usr/bin/time, whose footprint is small, against a floor measured the same way.
//
//   spawn_timer [--pipe | --writer WRITER] RUNS INPUT PROGRAM...
//   -> one line per program: median_ns min_ns program

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

pid_t spawn(const char* program, char* const argv[], const posix_spawn_file_actions_t* actions) {
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "spawn_timer: cannot start %s\n", program);
    std::exit(2);
  }
  return pid;
}

void expect_exit_0(pid_t pid, const char* program) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "spawn_timer: %s did not exit with status 0\n", program);
    std::exit(2);
  }
}

long long run_once(const char* program, const char* input, const char* writer) {
  const bool through_pipe = writer != nullptr;
  int fds[2] = {-1, -1};
  if (through_pipe && pipe(fds) != 0) {
    std::perror("spawn_timer: pipe");
    std::exit(2);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (through_pipe) {
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_t cat_actions;
  posix_spawn_file_actions_init(&cat_actions);
  posix_spawn_file_actions_adddup2(&cat_actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&cat_actions, fds[0]);
  posix_spawn_file_actions_addclose(&cat_actions, fds[1]);
  char* argv[] = {const_cast<char*>(program), nullptr};
  char* cat_argv[] = {const_cast<char*>(writer), const_cast<char*>(input), nullptr};

  const auto start = std::chrono::steady_clock::now();
  const pid_t cat = through_pipe ? spawn(writer, cat_argv, &cat_actions) : 0;
  const pid_t pid = spawn(program, argv, &actions);
  if (through_pipe) {
    close(fds[0]);
    close(fds[1]);
  }
  expect_exit_0(pid, program);
  if (through_pipe) expect_exit_0(cat, writer);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawn_file_actions_destroy(&cat_actions);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* writer = nullptr;
  if (argc > 1 && std::strcmp(argv[1], "--pipe") == 0) {
    writer = "cat";
    --argc;
    ++argv;
  } else if (argc > 2 && std::strcmp(argv[1], "--writer") == 0) {
    writer = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: spawn_timer [--pipe | --writer WRITER] RUNS INPUT PROGRAM...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* input = argv[2];
  const int programs = argc - 3;
  std::vector<std::vector<long long>> samples(programs);
  for (int r = 0; r < runs; ++r)
    for (int p = 0; p < programs; ++p) samples[p].push_back(run_once(argv[3 + p], input, writer));
  for (int p = 0; p < programs; ++p) {
    auto& s = samples[p];
    std::sort(s.begin(), s.end());
    std::printf("%lld %lld %s\n", s[s.size() / 2], s.front(), argv[3 + p]);
  }
  return 0;
}
