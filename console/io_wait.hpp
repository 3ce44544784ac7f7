#pragma once
// Waits on a POSIX descriptor that another process may have made
// non-blocking: then "not yet" (no data to read, no room to write) comes back
// as an error, which must be waited out, neither taken for the end nor for a
// failure. Shared by standard input and standard output.

#include <poll.h>

#include <cerrno>

namespace console {

inline bool not_yet(int error) {
#if EAGAIN != EWOULDBLOCK
  if (error == EWOULDBLOCK) return true;
#endif
  return error == EAGAIN;
}

// Blocks until fd is ready for `events` (POLLIN, POLLOUT), or has its end or
// an error, which the next call on it then reports; false if it cannot wait.
inline bool wait_until_ready(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace console
