#pragma once
// The one loop under every system call of standard input and output that
// moves bytes or waits: read, write, pread, tee, splice, recv, the drain of a
// private pipe, and the waits for a lock. A signal may interrupt any of them,
// and another process may have made the descriptor non-blocking: then "not
// yet" (no data to read, no room to write) comes back as an error, which must
// be waited out, neither taken for the end nor for a failure.

#if !defined(_WIN32)
#include <poll.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace console {

enum class ready_for : std::uint8_t { input, output };

inline bool not_yet(int error) {
#if EAGAIN != EWOULDBLOCK
  if (error == EWOULDBLOCK) return true;
#endif
  return error == EAGAIN;
}

#if defined(_WIN32)
// The C runtime's descriptors do not come non-blocking: nothing to wait for,
// and an error is a failure.
inline bool wait_until_ready(int /*fd*/, ready_for /*what*/) { return false; }
#else
// Waits until fd is ready for `what`, or has its end or an error, which the
// next call on it then reports; false if it cannot wait.
inline bool wait_until_ready(int fd, ready_for what) {
  const auto events = static_cast<short>(what == ready_for::input ? POLLIN : POLLOUT);
  pollfd ready{fd, events, 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}
#endif

// One read or write on fd: `transfer()` returns its count, or -1 with errno
// set, and is called again after an interruption and after a wait where fd
// was not ready. Returns the first count (0 at the end), or -1 on a real
// error.
template <class Transfer>
long long transfer_some(int fd, ready_for what, Transfer transfer) {
  for (;;) {
    const long long n = transfer();
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (!not_yet(errno) || !wait_until_ready(fd, what)) return -1;
  }
}

// Goes on after each short count until `size` bytes are through:
// `transfer(done, left)` moves up to `left` bytes from offset `done`, as
// transfer_some's does. Stops early at the end or a real error. Returns the
// bytes moved.
template <class Transfer>
std::size_t transfer_all(int fd, ready_for what, std::size_t size, Transfer transfer) {
  std::size_t done = 0;
  while (done < size) {
    const long long n = transfer_some(fd, what, [&] { return transfer(done, size - done); });
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace console
