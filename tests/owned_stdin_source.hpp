#pragma once
// A stdin_source made by a test, which builds several in one process: on the
// heap (its 64 KiB buffer is too large for the stack), and with the
// descriptors it opened closed when it goes, as the programs' own are closed
// when their process ends. Those are the private pipe it may look at a pipe
// through and the /dev/null it takes a pipe's bytes into (its lock is closed
// after each read): a pipe or /dev/null that was not open as such when it
// was made and is not standard input itself. Other threads of a test open
// FIFOs and files, which are neither, and may close them meanwhile, so that
// the source's descriptors take their numbers.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "stdin_source.hpp"

namespace owned_stdin_source_detail {

inline std::string target_of(int fd) {
  char link[256];
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(path.c_str(), link, sizeof link);
  return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
}

// Each open descriptor and what it stands for.
inline std::map<int, std::string> open_descriptors() {
  std::map<int, std::string> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd != dirfd(dir)) fds[fd] = target_of(fd);
    }
    closedir(dir);
  }
  return fds;
}

}  // namespace owned_stdin_source_detail

class owned_stdin_source {
 public:
  owned_stdin_source()
      : source_(new console::stdin_source), before_(owned_stdin_source_detail::open_descriptors()) {}
  owned_stdin_source(const owned_stdin_source&) = delete;
  owned_stdin_source& operator=(const owned_stdin_source&) = delete;
  ~owned_stdin_source() {
    namespace d = owned_stdin_source_detail;
    const std::string input = d::target_of(0);
    for (const auto& [fd, target] : d::open_descriptors()) {
      const auto was = before_.find(fd);
      if (fd == 0 || (was != before_.end() && was->second == target)) continue;
      if ((target.rfind("pipe:", 0) == 0 && target != input) || target == "/dev/null") close(fd);
    }
  }
  console::stdin_source& operator*() const { return *source_; }
  console::stdin_source* operator->() const { return source_.get(); }

 private:
  std::unique_ptr<console::stdin_source> source_;
  std::map<int, std::string> before_;
};

inline owned_stdin_source new_stdin_source() { return {}; }
