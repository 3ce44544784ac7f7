// A 32-bit build must still seek in a file beyond 2 GiB: a relative seek back
// whose result did not fit would have moved the offset and yet report failure.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier): the C library's own switch

#include "stdin_source.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "descriptors.hpp"
#include "io_wait.hpp"

namespace console {
namespace {

#if defined(_WIN32)

bool seek_back(std::size_t n) { return _lseeki64(input_fd, -static_cast<__int64>(n), SEEK_CUR) >= 0; }
// The C runtime's text mode turns CR LF into LF, and its byte counts would no
// longer match the input's. The reader skips CR as white space anyway.
void read_as_bytes() { _setmode(input_fd, _O_BINARY); }
HANDLE input_handle() { return reinterpret_cast<HANDLE>(_get_osfhandle(input_fd)); }

// PeekNamedPipe does not wait for data: an empty pipe is looked at again
// after this pause, short beside a person typing, long beside a look.
constexpr DWORD empty_pipe_pause_ms = 10;
long long look_in_place(char* into, std::size_t size) {
  for (;;) {
    DWORD got = 0;
    DWORD held = 0;
    if (PeekNamedPipe(input_handle(), into, static_cast<DWORD>(size), &got, &held, nullptr) == 0)
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // empty with no writer left is the end
    if (got > 0) return got;
    if (held > 0) return -1;  // it holds bytes that it does not show
    Sleep(empty_pipe_pause_ms);
  }
}

// No socket is read in turns here, and no file for direct I/O.
bool lock_input(bool /*on*/) { return false; }
bool opened_for_direct_io() { return false; }

#else

bool seek_back(std::size_t n) { return lseek(input_fd, -static_cast<off_t>(n), SEEK_CUR) >= 0; }

long long look_in_place(char* into, std::size_t size) {
  return transfer_some(input_fd, ready_for::input, [&] { return recv(input_fd, into, size, MSG_PEEK); });
}

// A socket-level option of standard input, -1 where it has none.
int socket_option(int name) {
  int value = -1;
  socklen_t size = sizeof value;
  return getsockopt(input_fd, SOL_SOCKET, name, &value, &size) == 0 ? value : -1;
}
bool peek_offset_set() {
#if defined(SO_PEEK_OFF)
  return socket_option(SO_PEEK_OFF) >= 0;
#else
  return false;
#endif
}

// A socket cannot be opened again, as a pipe is for its lock: its lock is a
// record lock (fcntl(2)'s) on standard input itself, which belongs to the
// process holding it, not to the open input the runs share.
bool lock_input(bool on) {
  struct flock whole {};
  whole.l_type = on ? F_WRLCK : F_UNLCK;
  whole.l_whence = SEEK_SET;
  return transfer_some(input_fd, ready_for::input, [&] { return fcntl(input_fd, F_SETLKW, &whole); }) == 0;
}

// Asked only once a read of a file has been refused as invalid, which is how
// direct I/O refuses an offset that is not aligned: no other run pays for it.
bool opened_for_direct_io() {
#if defined(O_DIRECT)
  const int flags = fcntl(input_fd, F_GETFL);
  return flags >= 0 && (flags & O_DIRECT) != 0;
#else
  return false;
#endif
}

#endif

}  // namespace

// The kind of input comes from its type alone, asked once, at the first read.
//
// A file is read a buffer at a time, and after each read the offset is set back to
// the byte after the last one taken, as a C library does when a program
// exits. A block device behaves the same way. Nothing else is taken for a
// file, whether or not it can be sought: where a terminal can (macOS,
// OpenBSD), the seek back does nothing, and the rest of a typed line would
// be lost.
//
// A pipe (pipe_look on Linux, PeekNamedPipe on Windows) and a stream socket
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
#if defined(_WIN32)
stdin_source::kind stdin_source::classify() {
  switch (GetFileType(input_handle())) {
    case FILE_TYPE_DISK:
      read_as_bytes();
      return kind::file;
    case FILE_TYPE_PIPE:
      read_as_bytes();
      return kind::in_place;
    default:
      return kind::stream;
  }
}
#else
stdin_source::kind stdin_source::classify() {
  struct stat input {};
  if (fstat(input_fd, &input) != 0) return kind::stream;
  if (S_ISREG(input.st_mode) || S_ISBLK(input.st_mode)) return kind::file;
  if (S_ISFIFO(input.st_mode)) return pipe_.open() ? kind::pipe : kind::bytewise;
  if (!S_ISSOCK(input.st_mode)) return kind::stream;
  // Input and output one connection, as under inetd: the session is the
  // run's own, and is read as a terminal is. A run that left the end of a
  // line unread would have the system reset the connection as it closes,
  // and drop the output not yet delivered.
  struct stat output {};
  if (fstat(output_fd, &output) == 0 && output.st_dev == input.st_dev && output.st_ino == input.st_ino)
    return kind::stream;
  // A datagram or packet socket gives one whole message to a read, and
  // taking a byte of it takes it all.
  if (socket_option(SO_TYPE) != SOCK_STREAM) return kind::stream;
  socket_turns_ = true;
  // A peek that starts behind the bytes already looked at (a peek offset
  // set), or that waits until more bytes are there than a run may need (a
  // low-water mark above one byte): one byte at a time waits for one.
  if (socket_option(SO_RCVLOWAT) > 1 || peek_offset_set()) return kind::bytewise;
  return kind::in_place;
}
#endif

// A read of the input itself, made only when the reader asks for a byte that
// the buffer does not hold: a run from a file reads once for each number it
// takes, since the seek back after a read leaves the buffer empty.
std::size_t stdin_source::read_up_to(std::size_t size) {
  const long long n =
      transfer_some(input_fd, ready_for::input, [&] { return read_some(input_fd, buffer_.data(), size); });
  if (n >= 0) return static_cast<std::size_t>(n);
  if (kind_ == kind::file && errno == EINVAL && opened_for_direct_io()) {
    kind_ = kind::direct;
    return read_direct();
  }
  return 0;  // an input that fails has ended
}

// Direct I/O reads only at offsets aligned like the buffer's part it reads
// into, and the offset set back after a read rarely is: the buffer is filled
// from the aligned offset at or before the one standing, and the bytes
// before that one are passed over (pos_). An input that gives nothing beyond
// them has ended.
#if defined(O_DIRECT)
std::size_t stdin_source::read_direct() {
  const off_t at = lseek(input_fd, 0, SEEK_CUR);
  if (at < 0) return 0;
  const off_t start = at - at % static_cast<off_t>(direct_io_alignment);
  const auto address = reinterpret_cast<std::uintptr_t>(buffer_.data());
  const std::size_t first = (direct_io_alignment - address % direct_io_alignment) % direct_io_alignment;
  const long long n = transfer_some(input_fd, ready_for::input,
                                    [&] { return pread(input_fd, buffer_.data() + first, capacity, start); });
  if (n <= at - start || lseek(input_fd, start + n, SEEK_SET) < 0) return 0;
  pos_ = first + static_cast<std::size_t>(at - start);
  return first + static_cast<std::size_t>(n);
}
#else
std::size_t stdin_source::read_direct() { return 0; }
#endif

// Copies what the input holds into the buffer without taking it, waiting
// while it is empty, as read(2) would. An input that refuses to be looked at
// is read one byte at a time from then on.
std::size_t stdin_source::look(bool long_read) {
  const long long n = kind_ == kind::pipe ? pipe_.look(buffer_.data(), capacity, long_read)
                                          : look_in_place(buffer_.data(), capacity);
  if (n >= 0) return static_cast<std::size_t>(n);
  kind_ = kind::bytewise;
  return read_up_to(1);
}

// Takes from a looked-at input the bytes at the start of the buffer, which
// the reader used; reading them puts the same bytes back in place.
void stdin_source::take(std::size_t size) {
  if (kind_ == kind::pipe) {
    pipe_.take(buffer_.data(), buffer_.size(), size);
  } else if (kind_ == kind::in_place) {
    transfer_all(input_fd, ready_for::input, size, [&](std::size_t done, std::size_t left) {
      return read_some(input_fd, buffer_.data() + done, left);
    });
  }
}

// Two runs that read one pipe or socket at once would each look at the same
// bytes and each take some: a run holds a lock on it from the first look of
// a read to its take.
void stdin_source::take_turns(bool on) {
  if (on) {
    pipe_.lock();
  } else {
    pipe_.unlock();
  }
  if (socket_turns_ && on != socket_locked_) {
    const bool done = lock_input(on);
    socket_locked_ = on && done;
    if (!done) socket_turns_ = false;  // refused: the reads go unlocked
  }
}

int stdin_source::refill() {
  if (kind_ == kind::unknown) kind_ = classify();
  // A read that has used a full buffer is in a long input: a pipe is widened
  // and looked at as far as it holds, for the rest of this read.
  const bool long_read = end_ == capacity;
  take_turns(true);
  if (kind_ == kind::pipe) {
    pipe_.pass(buffer_.data(), buffer_.size(), end_);
  } else {
    take(end_);
  }
  pos_ = end_ = 0;
  if (ended_) return EOF;
  switch (kind_) {
    case kind::pipe:
    case kind::in_place:
      end_ = look(long_read);
      break;
    case kind::bytewise:
      end_ = read_up_to(1);
      break;
    case kind::direct:
      end_ = read_direct();
      break;
    default:
      end_ = read_up_to(capacity);
  }
  if (pos_ == end_) {
    ended_ = true;
    return EOF;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

// After every read, not once when the run ends: a run may be stopped, or
// killed, between two reads (waiting to write its next prompt, say), and no
// code of it runs then; what it leaves must already be right. A file's seek
// back is one system call a read.
void stdin_source::after_read() {
  switch (kind_) {
    case kind::file:
    case kind::direct:
      // Should the seek fail, the bytes stay in the buffer for this run.
      if (pos_ != end_ && seek_back(end_ - pos_)) pos_ = end_ = 0;
      break;
    case kind::pipe:
    case kind::in_place:
      take(pos_);
      pos_ = end_ = 0;
      pipe_.forget(buffer_.data(), capacity);
      if (kind_ == kind::pipe && !pipe_.is_open()) kind_ = kind::bytewise;
      break;
    default:
      break;
  }
  take_turns(false);
}

}  // namespace console
