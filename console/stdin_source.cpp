// A 32-bit build must still seek in a file beyond 2 GiB: a relative seek back
// whose result did not fit would have moved the offset and yet report failure.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier): the C library's own switch

#include "stdin_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "io_wait.hpp"

namespace console {
namespace {

constexpr int input_fd = 0;

#if defined(_WIN32)

bool seekable() { return _lseeki64(input_fd, 0, SEEK_CUR) >= 0; }
bool seek_back(std::size_t n) { return _lseeki64(input_fd, -static_cast<__int64>(n), SEEK_CUR) >= 0; }
long long read_some(char* into, std::size_t n) { return _read(input_fd, into, static_cast<unsigned>(n)); }
// The C runtime's text mode turns CR LF into LF, and its byte counts would no
// longer match the input's. The reader skips CR as white space anyway.
void read_as_bytes() { _setmode(input_fd, _O_BINARY); }
HANDLE input_handle() { return reinterpret_cast<HANDLE>(_get_osfhandle(input_fd)); }
// PeekNamedPipe does not wait for data: an empty pipe is looked at again
// after this pause, short beside a person typing, long beside a look.
constexpr DWORD empty_pipe_pause_ms = 10;

#else

constexpr int output_fd = 1;

bool seekable() { return lseek(input_fd, 0, SEEK_CUR) >= 0; }
bool seek_back(std::size_t n) { return lseek(input_fd, -static_cast<off_t>(n), SEEK_CUR) >= 0; }
long long read_some(char* into, std::size_t n) { return read(input_fd, into, n); }
void read_as_bytes() {}
// A socket-level option of standard input, -1 where it has none.
int socket_option(int name) {
  int value = -1;
  socklen_t size = sizeof value;
  return getsockopt(input_fd, SOL_SOCKET, name, &value, &size) == 0 ? value : -1;
}

#endif

}  // namespace

// A file is read in blocks, and after each read the offset is set back to
// the byte after the last one taken, as a C library does when a program
// exits. A seekable device without a length behaves the same way.
//
// A pipe (tee(2) on Linux, PeekNamedPipe on Windows) and a stream socket
// (recv with MSG_PEEK) are looked at without taking, and only the bytes the
// reader used are taken, when the read is over; the next read looks again,
// since another reader may have taken from the input meanwhile. A pipe that
// cannot be looked at, and a socket whose look would start elsewhere than at
// its first byte or wait for more than one, is read one byte at a time, as a
// shell's `read` does: the run takes its numbers and the byte that ends the
// last one. Anything else (a terminal, a datagram socket, a connection that
// is the output too) is read as it comes, and what one read(2) gives is
// never more than was there, so no run waits for input it does not need: a
// terminal gives a line at a time, and the rest of that line goes with the
// run, as with stdio.
stdin_source::kind stdin_source::classify() {
  if (seekable()) {
    read_as_bytes();
#if defined(O_DIRECT)
    const int flags = fcntl(input_fd, F_GETFL);
    if (flags >= 0 && (flags & O_DIRECT) != 0) return kind::direct;
#endif
    return kind::file;
  }
#if defined(_WIN32)
  if (GetFileType(input_handle()) == FILE_TYPE_PIPE) {
    read_as_bytes();
    return kind::peeked;
  }
#else
  struct stat status {};
  if (fstat(input_fd, &status) != 0) return kind::stream;
  if (S_ISSOCK(status.st_mode)) {
    // Input and output one connection, as under inetd: the session is the
    // run's own, and is read as a terminal is. A run that left the end of a
    // line unread would have the system reset the connection as it closes,
    // and drop the output not yet delivered.
    struct stat output {};
    if (fstat(output_fd, &output) == 0 && output.st_dev == status.st_dev && output.st_ino == status.st_ino)
      return kind::stream;
    // A datagram or packet socket gives one whole message to a read, and
    // taking a byte of it takes it all.
    if (socket_option(SO_TYPE) != SOCK_STREAM) return kind::stream;
    turns_on_input_ = true;
    // A peek that starts behind the bytes already looked at (a peek offset
    // set), or that waits until more bytes are there than a run may need
    // (a low-water mark above one byte): one byte at a time waits for one.
    if (socket_option(SO_RCVLOWAT) > 1) return kind::bytewise;
#if defined(SO_PEEK_OFF)
    if (socket_option(SO_PEEK_OFF) >= 0) return kind::bytewise;
#endif
    return kind::peeked;
  }
  if (S_ISFIFO(status.st_mode)) {
#if defined(__linux__)
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      peek_read_ = fds[0];
      peek_write_ = fds[1];
      return kind::peeked;
    }
#endif
    return kind::bytewise;  // no descriptor for the look, or no way to look
  }
#endif
  return kind::stream;
}

std::size_t stdin_source::read_block(std::size_t size) {
  const long long n =
      transfer_some(input_fd, ready_for::input, [&] { return read_some(buffer_.data(), size); });
  return n > 0 ? static_cast<std::size_t>(n) : 0;  // an input that fails has ended
}

// Direct I/O reads only at offsets aligned like the buffer, and the offset
// set back after a read rarely is: the block is read from the aligned offset
// at or before the one standing, and the bytes before that one are passed
// over. An input that gives nothing beyond them has ended.
void stdin_source::read_direct() {
#if defined(O_DIRECT)
  const off_t at = lseek(input_fd, 0, SEEK_CUR);
  if (at < 0) return;
  const off_t start = at - at % static_cast<off_t>(direct_io_alignment);
  ssize_t n = 0;
  while ((n = pread(input_fd, buffer_.data(), capacity, start)) < 0 && errno == EINTR) {
  }
  if (n > at - start && lseek(input_fd, start + n, SEEK_SET) >= 0) {
    pos_ = static_cast<std::size_t>(at - start);
    end_ = static_cast<std::size_t>(n);
  }
#endif
}

// Copies what the input holds into the buffer without taking it, waiting
// while it is empty, as read(2) would. A Linux pipe is looked at up to `most`
// bytes ahead, and the rest of that look fills the next refills of the read.
// An input that refuses to be looked at is read one byte at a time from then
// on.
std::size_t stdin_source::look(std::size_t most) {
  static_cast<void>(most);  // only a Linux pipe looks ahead
#if defined(_WIN32)
  for (;;) {
    DWORD got = 0;
    DWORD held = 0;
    if (PeekNamedPipe(input_handle(), buffer_.data(), static_cast<DWORD>(capacity), &got, &held, nullptr) ==
        0) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;  // empty, and no writer left: the end
      break;
    }
    if (got > 0) return got;
    if (held > 0) break;  // it holds bytes that it does not show
    Sleep(empty_pipe_pause_ms);
  }
#else
#if defined(__linux__)
  if (peek_read_ >= 0) {
    // Like read(2), tee waits only while the pipe is empty. What the private
    // pipe still holds from the last look of this read comes first.
    const long long held = teed_ > 0 ? 0 : transfer_some(input_fd, ready_for::input, [&] {
      return tee(input_fd, peek_write_, most, 0);
    });
    if (held >= 0) {  // else tee refuses this pipe
      teed_ += static_cast<std::size_t>(held);
      const std::size_t want = std::min(teed_, capacity);
      const std::size_t got = transfer_all(
          peek_read_, ready_for::input, want,
          [&](std::size_t done, std::size_t left) { return read(peek_read_, buffer_.data() + done, left); });
      teed_ -= got;
      if (got == want) return got;
      // The private pipe would keep the rest and spoil the next look.
    }
    close_look();
    return read_block(1);
  }
#endif
  const long long held = transfer_some(input_fd, ready_for::input,
                                       [&] { return recv(input_fd, buffer_.data(), capacity, MSG_PEEK); });
  if (held >= 0) return static_cast<std::size_t>(held);
#endif
  kind_ = kind::bytewise;
  return read_block(1);
}

// Takes from the input the bytes at the start of the buffer, which the
// reader used; reading them puts the same bytes back in place.
//
// A Linux pipe may carry packets (a writer's O_DIRECT, which its read end
// does not show): a read takes at most one packet, and drops what it leaves
// of it. splice(2) moves the bytes to /dev/null without that, packet or not.
// Where it is refused, or no descriptor is left for /dev/null, they are read.
void stdin_source::take(std::size_t size) {
  std::size_t done = 0;
#if defined(__linux__)
  if (peek_read_ >= 0 && size > 0) {
    if (discard_ == no_discard_yet) {
      discard_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (discard_ < 0) discard_ = discard_refused;
    }
    if (discard_ >= 0) {
      done = transfer_all(input_fd, ready_for::input, size, [&](std::size_t, std::size_t left) {
        return splice(input_fd, nullptr, discard_, nullptr, left, 0);
      });
      if (done < size) {
        close(discard_);
        discard_ = discard_refused;
      }
    }
  }
#endif
  transfer_all(input_fd, ready_for::input, size - done, [&](std::size_t moved, std::size_t left) {
    return read_some(buffer_.data() + done + moved, left);
  });
}

// A pipe that has filled the buffer holds a long input. The writer cannot go
// on while the pipe is full, and the bytes looked at stay in it until the
// reader is past them; with room for more blocks than the buffer holds, the
// writer fills the next ones while the reader works through this one. A
// widening the system refuses leaves the pipe as it was.
void stdin_source::widen_pipe() {
#if defined(__linux__)
  if (widened_ || peek_read_ < 0) return;
  widened_ = true;
  const int wide = static_cast<int>(wide_pipe);
  if (fcntl(input_fd, F_GETPIPE_SZ) < wide) fcntl(input_fd, F_SETPIPE_SZ, wide);
  // The private pipe as wide, so that one tee looks at as much as the input
  // holds and the reads from it fill the buffer a block at a time. Its pages
  // are the input's own, shared and not copied. Refused, tee takes no more
  // than it has room for.
  fcntl(peek_write_, F_SETPIPE_SZ, wide);
#endif
}

// Two runs that read one pipe at once would each look at the same bytes and
// each take some: a run holds a lock on the pipe from the first look of a
// read to its take. It is flock(2)'s, on a descriptor opened for the read
// alone: the runs share one open standard input, whose own lock would be
// theirs in common, and a reader kept open between reads would keep a
// writer from learning that the input was closed. Without a descriptor to
// spare, the read goes unlocked.
//
// A socket cannot be opened again: its lock is a record lock (fcntl(2)'s) on
// standard input itself, which belongs to the process holding it, not to the
// open input the runs share.
//
// A reader that takes no lock (cat, a shell's read) and reads while a run
// reads does not wait for the run: it takes what it finds, and that is most
// often what the run has looked at and takes too.
void stdin_source::lock(bool on) {
#if !defined(_WIN32)
  if (turns_on_input_ && on != input_locked_) {
    struct flock whole {};
    whole.l_type = on ? F_WRLCK : F_UNLCK;
    whole.l_whence = SEEK_SET;
    int done = 0;
    while ((done = fcntl(input_fd, F_SETLKW, &whole)) != 0 && errno == EINTR) {
    }
    input_locked_ = on && done == 0;
    if (done != 0) turns_on_input_ = false;  // refused: the reads go unlocked
  }
#endif
#if defined(__linux__)
  if (on && lock_ < 0 && peek_read_ >= 0) {
    // Opened without waiting for a writer, which opening a FIFO would do.
    lock_ = open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lock_ >= 0) {
      while (flock(lock_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  } else if (!on && lock_ >= 0) {
    close(lock_);  // which lets the lock go
    lock_ = -1;
  }
#else
  static_cast<void>(on);
#endif
}

// The next read looks at the input again, since another reader may take
// from it meanwhile: what the private pipe holds of this look goes. A pipe
// that does not give it all back is looked at no more.
void stdin_source::forget_look() {
#if defined(__linux__)
  while (teed_ > 0 && peek_read_ >= 0) {
    const ssize_t n = read(peek_read_, buffer_.data(), std::min(teed_, capacity));
    if (n > 0) {
      teed_ -= static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      close_look();
    }
  }
#endif
}

void stdin_source::close_look() {
#if defined(__linux__)
  if (discard_ >= 0) close(discard_);
  discard_ = no_discard_yet;
  if (peek_read_ < 0) return;
  close(peek_read_);
  close(peek_write_);
  peek_read_ = peek_write_ = -1;
  teed_ = 0;
  kind_ = kind::bytewise;
#endif
}

int stdin_source::refill() {
  if (kind_ == kind::unknown) kind_ = classify();
  // A read that has used a full buffer is in a long input: the pipe is
  // widened and looked at as far as it holds, for the rest of this read.
  const bool long_input = end_ == capacity;
  lock(true);
  if (kind_ == kind::peeked) {
    if (long_input) widen_pipe();
    take(end_);
  }
  pos_ = end_ = 0;
  if (ended_) return EOF;
  switch (kind_) {
    case kind::peeked:
      end_ = look(long_input ? wide_pipe : capacity);
      break;
    case kind::bytewise:
      end_ = read_block(1);
      break;
    case kind::direct:
      read_direct();
      break;
    default:
      end_ = read_block(capacity);
  }
  if (pos_ == end_) {
    ended_ = true;
    return EOF;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

void stdin_source::after_read() {
  if (kind_ == kind::file || kind_ == kind::direct) {
    // Should the seek fail, the bytes stay in the buffer for this run.
    if (pos_ != end_ && seek_back(end_ - pos_)) pos_ = end_ = 0;
  } else if (kind_ == kind::peeked) {
    take(pos_);
    pos_ = end_ = 0;
    forget_look();
  }
  lock(false);
}

}  // namespace console
