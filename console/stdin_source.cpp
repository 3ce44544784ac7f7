// A 32-bit build must still seek in a file beyond 2 GiB: a relative seek back
// whose result did not fit would have moved the offset and yet report failure.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier): the C library's own switch

#include "stdin_source.hpp"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace console {
namespace {

constexpr int input_fd = 0;

#if defined(_WIN32)

bool seekable() { return _lseeki64(input_fd, 0, SEEK_CUR) >= 0; }
bool seek_back(std::size_t n) { return _lseeki64(input_fd, -static_cast<__int64>(n), SEEK_CUR) >= 0; }
long long read_some(int fd, char* into, std::size_t n) { return _read(fd, into, static_cast<unsigned>(n)); }
// The C runtime's text mode turns CR LF into LF, and its byte counts would no
// longer match the file's offsets. The reader skips CR as white space anyway.
void read_as_bytes() { _setmode(input_fd, _O_BINARY); }
bool not_yet(int) { return false; }
bool wait_for_input(int) { return false; }

#else

bool seekable() { return lseek(input_fd, 0, SEEK_CUR) >= 0; }
bool seek_back(std::size_t n) { return lseek(input_fd, -static_cast<off_t>(n), SEEK_CUR) >= 0; }
long long read_some(int fd, char* into, std::size_t n) { return read(fd, into, n); }
void read_as_bytes() {}

// Another process that shares the input may have made it non-blocking: then
// "no data yet" comes back as an error, and the layer waits for the data
// instead of taking it for the end.
bool not_yet(int error) {
#if EAGAIN != EWOULDBLOCK
  if (error == EWOULDBLOCK) return true;
#endif
  return error == EAGAIN;
}
// Blocks until fd has data, its end or an error; false if it cannot wait.
bool wait_for_input(int fd) {
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

#endif

}  // namespace

// A file is read in blocks, and after each read the offset is set back to
// the byte after the last one taken, as a C library does when a program
// exits. A seekable device without a length behaves the same way.
//
// A pipe on Linux is looked at with tee(2), which copies what it holds into a
// private pipe without taking it; the bytes are taken from standard input only
// once the reader has gone past them. Any other input that cannot seek is read
// as it comes, and what one read(2) gives is never more than was there, so no
// run waits for input it does not need: a terminal gives a line at a time, a
// pipe what was written so far. The part of that block after a run's last
// number is lost to later readers, as with stdio.
stdin_source::kind stdin_source::classify() {
  if (seekable()) {
    read_as_bytes();
    return kind::file;
  }
#if defined(__linux__)
  struct stat status {};
  int fds[2];
  if (fstat(input_fd, &status) == 0 && S_ISFIFO(status.st_mode) && pipe2(fds, O_CLOEXEC) == 0) {
    peek_read_ = fds[0];
    peek_write_ = fds[1];
    // Without it the bytes are taken by reading them once more.
    sink_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return kind::peeked;
  }
#endif
  return kind::stream;
}

std::size_t stdin_source::read_into_buffer() {
  for (;;) {
    const long long n = read_some(input_fd, buffer_.data(), capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (not_yet(errno) && wait_for_input(input_fd)) continue;
    return 0;  // an input that fails has ended
  }
}

#if defined(__linux__)

std::size_t stdin_source::peek_pipe() {
  for (;;) {
    // Like read(2), tee waits only while the pipe is empty.
    const ssize_t held = tee(input_fd, peek_write_, capacity, 0);
    if (held >= 0) {
      std::size_t got = 0;
      while (got < static_cast<std::size_t>(held)) {
        const ssize_t n = read(peek_read_, buffer_.data() + got, static_cast<std::size_t>(held) - got);
        if (n > 0) {
          got += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
      return got;
    }
    if (errno == EINTR) continue;
    if (not_yet(errno) && wait_for_input(input_fd)) continue;
    break;
  }
  // This pipe cannot be looked at (tee refuses it): it is read as it comes.
  close(peek_read_);
  close(peek_write_);
  if (sink_ >= 0) close(sink_);
  peek_read_ = peek_write_ = sink_ = -1;
  kind_ = kind::stream;
  return read_into_buffer();
}

// A pipe that has filled the buffer holds a long input. The writer cannot go
// on while the pipe is full, and the bytes looked at stay in it until the
// reader is past them; with room for more blocks than the buffer holds, the
// writer fills the next ones while the reader works through this one. A
// widening the system refuses leaves the pipe as it was.
void stdin_source::widen_pipe() {
  if (widened_) return;
  widened_ = true;
  // The largest size any process may set by default (/proc/sys/fs/pipe-max-size).
  constexpr int wide_pipe = 1 << 20;
  if (fcntl(input_fd, F_GETPIPE_SZ) < wide_pipe) fcntl(input_fd, F_SETPIPE_SZ, wide_pipe);
}

// Takes the buffer's bytes before `upto` from the pipe: they are the same
// bytes that the buffer holds, since nobody else takes from a pipe that is
// being read this way, and reading them again puts them back in place.
void stdin_source::consume_peeked(std::size_t upto) {
  while (consumed_ < upto) {
    const std::size_t left = upto - consumed_;
    const ssize_t n = sink_ >= 0 ? splice(input_fd, nullptr, sink_, nullptr, left, 0)
                                 : read(input_fd, buffer_.data() + consumed_, left);
    if (n > 0) {
      consumed_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || (not_yet(errno) && wait_for_input(input_fd)))) continue;
    if (n < 0 && sink_ >= 0) {
      close(sink_);  // splice refused: the bytes are read instead
      sink_ = -1;
      continue;
    }
    break;  // someone else took them
  }
  consumed_ = upto;
}

#else

std::size_t stdin_source::peek_pipe() { return read_into_buffer(); }
void stdin_source::widen_pipe() {}
void stdin_source::consume_peeked(std::size_t upto) { consumed_ = upto; }

#endif

int stdin_source::refill() {
  if (kind_ == kind::unknown) kind_ = classify();
  if (kind_ == kind::peeked) {
    if (end_ == capacity) widen_pipe();
    consume_peeked(end_);
  }
  pos_ = end_ = consumed_ = 0;
  if (ended_) return EOF;
  end_ = kind_ == kind::peeked ? peek_pipe() : read_into_buffer();
  if (end_ == 0) {
    ended_ = true;
    return EOF;
  }
  return static_cast<unsigned char>(buffer_[0]);
}

void stdin_source::after_read() {
  if (kind_ == kind::file) {
    // Should the seek fail, the bytes stay in the buffer for this run.
    if (pos_ != end_ && seek_back(end_ - pos_)) pos_ = end_ = 0;
  } else if (kind_ == kind::peeked) {
    consume_peeked(pos_);
  }
}

}  // namespace console
