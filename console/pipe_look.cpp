#include "pipe_look.hpp"

#if defined(__linux__)

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "descriptors.hpp"
#include "io_wait.hpp"

namespace console {

// Made at the first read of a pipe: from then on the run looks through it.
bool pipe_look::open() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end_ = fds[0];
  write_end_ = fds[1];
  return true;
}

// Two runs that read one pipe at once would each look at the same bytes and
// each take some. The lock is flock(2)'s, on a descriptor of the pipe opened
// for the read alone: the runs share one open standard input, whose own lock
// would be theirs in common. It is opened without waiting for a writer,
// which opening a FIFO would do, and closed when the read is over, which
// lets the lock go in the one call that an unlock would take; between reads
// the run holds the pipe by standard input alone.
//
// A reader that takes no lock (cat, a shell's read) and reads while a run
// reads does not wait for the run: it takes what it finds, and that is most
// often what the run has looked at and takes too.
void pipe_look::lock() {
  if (lock_ != none || !is_open()) return;
  lock_ = ::open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (lock_ < 0) {
    lock_ = none;
    return;
  }
  transfer_some(lock_, ready_for::input, [&] { return flock(lock_, LOCK_EX); });
}

void pipe_look::unlock() {
  if (lock_ == none) return;
  ::close(lock_);  // which lets the lock go
  lock_ = none;
}

// Like read(2), tee waits only while the pipe is empty. What the private
// pipe still holds from an earlier look of this read comes first.
long long pipe_look::look(char* into, std::size_t size, bool long_read) {
  if (long_read && !widened_) {
    widened_ = true;
    const int wide = static_cast<int>(wide_pipe);
    if (fcntl(input_fd, F_GETPIPE_SZ) < wide) fcntl(input_fd, F_SETPIPE_SZ, wide);
    // The private pipe as wide, so that one tee looks at as much as the
    // input holds. Refused, tee takes no more than it has room for.
    fcntl(write_end_, F_SETPIPE_SZ, wide);
  }
  if (teed_ == 0) {
    const long long held = transfer_some(input_fd, ready_for::input, [&] {
      return tee(input_fd, write_end_, long_read ? wide_pipe : size, 0);
    });
    if (held < 0) {  // tee refuses this pipe
      close();
      return -1;
    }
    teed_ = static_cast<std::size_t>(held);
  }
  const std::size_t want = std::min(teed_, size);
  const std::size_t got = transfer_all(
      read_end_, ready_for::input, want,
      [&](std::size_t done, std::size_t left) { return read_some(read_end_, into + done, left); });
  teed_ -= got;
  if (got == want) return static_cast<long long>(got);
  take(into, size, 0);
  close();  // the private pipe would keep the rest and spoil the next look
  return -1;
}

// A pipe may carry packets (a writer's O_DIRECT, which its read end does not
// show): a read takes at most one packet, and drops what it leaves of it.
// splice(2) moves the bytes without that, packet or not. Where it is refused,
// or no descriptor is left for /dev/null, they are read, through `room`.
void pipe_look::take(char* room, std::size_t room_size, std::size_t size) {
  size += passed_;
  passed_ = 0;
  std::size_t done = 0;
  if (discard_ == none && !discard_refused_ && size > 0) {
    discard_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (discard_ < 0) {
      discard_ = none;
      discard_refused_ = true;
    }
  }
  if (discard_ != none) {
    done = transfer_all(input_fd, ready_for::input, size, [&](std::size_t, std::size_t left) {
      return splice(input_fd, nullptr, discard_, nullptr, left, 0);
    });
    if (done < size) {
      ::close(discard_);
      discard_ = none;
      discard_refused_ = true;
    }
  }
  transfer_all(input_fd, ready_for::input, size - done, [&](std::size_t, std::size_t left) {
    return read_some(input_fd, room, std::min(left, room_size));
  });
}

// The bytes a long read has gone past are taken half a wide pipe at a time,
// and all of them just before the next tee, which looks at the pipe from its
// start: the writer refills one half of the pipe while the reader works
// through the other, and a look of up to 1 MiB costs two splices, not
// sixteen. 100 MiB through a pipe from a zero-copy writer
// (bench/splice_writer), side by side, load 7 on 15 cores: a take of each
// 64 KiB buffer as the read passed it 1.71x to 1.74x the read() floor
// (spaces) and 1.51x (digits); one take a look of 1 MiB 1.61x and 1.52x to
// 1.56x, the writer then waiting for the whole look; this 1.09x to 1.14x and
// 1.11x to 1.12x.
void pipe_look::pass(char* room, std::size_t room_size, std::size_t size) {
  passed_ += size;
  if (teed_ == 0 || passed_ >= wide_pipe / 2) take(room, room_size, 0);
}

// A private pipe that does not give back all it holds is looked at no more.
void pipe_look::forget(char* room, std::size_t size) {
  if (teed_ == 0) return;
  const std::size_t dropped = transfer_all(
      read_end_, ready_for::input, teed_,
      [&](std::size_t, std::size_t left) { return read_some(read_end_, room, std::min(left, size)); });
  const bool all = dropped == teed_;
  teed_ = 0;
  if (!all) close();
}

void pipe_look::close() {
  if (discard_ != none) ::close(discard_);
  discard_ = none;
  if (!is_open()) return;
  ::close(read_end_);
  ::close(write_end_);
  read_end_ = write_end_ = none;
  teed_ = 0;
}

}  // namespace console

#else

namespace console {

// No pipe is looked at here; nothing else is called.
bool pipe_look::open() { return false; }
void pipe_look::lock() {}
void pipe_look::unlock() {}
long long pipe_look::look(char*, std::size_t, bool) { return -1; }
void pipe_look::take(char*, std::size_t, std::size_t) {}
void pipe_look::pass(char*, std::size_t, std::size_t) {}
void pipe_look::forget(char*, std::size_t) {}
void pipe_look::close() {}

}  // namespace console

#endif
