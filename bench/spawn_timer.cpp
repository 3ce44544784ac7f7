// Starts each program RUNS times, in turn, with INPUT on standard input and
// standard output on /dev/null, and prints for each its median and least wall
// time from spawn to exit and its peak resident memory. Taking turns spreads
// any slow spell of the machine over all the programs alike.
//
//   spawn_timer RUNS INPUT PROGRAM...
//   -> one line per program: median_ns min_ns max_rss_kib program

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct sample {
  long long ns;
  long rss_kib;
};

sample run_once(const char* program, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "spawn_timer: cannot start %s\n", program);
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "spawn_timer: %s did not exit with status 0\n", program);
    std::exit(2);
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return {std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: spawn_timer RUNS INPUT PROGRAM...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* input = argv[2];
  const int programs = argc - 3;
  std::vector<std::vector<sample>> samples(programs);
  for (int r = 0; r < runs; ++r)
    for (int p = 0; p < programs; ++p) samples[p].push_back(run_once(argv[3 + p], input));
  for (int p = 0; p < programs; ++p) {
    auto& s = samples[p];
    std::sort(s.begin(), s.end(), [](const sample& a, const sample& b) { return a.ns < b.ns; });
    long rss = 0;
    for (const sample& x : s) rss = std::max(rss, x.rss_kib);
    std::printf("%lld %lld %ld %s\n", s[s.size() / 2].ns, s.front().ns, rss, argv[3 + p]);
  }
  return 0;
}
