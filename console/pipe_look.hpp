#pragma once
// A pipe looked at without taking its bytes, and then taken as far as a read
// used them, so that the rest stays in the pipe for the next reader. Linux's
// tee(2) copies what the pipe holds into a private pipe without taking it
// (the same pages, shared, not copied); the reader reads its copy from there,
// and once the read is over splice(2) moves the bytes it used out of the pipe
// into /dev/null, again without copying them. Runs that share the pipe take
// turns under a lock from the first look of a read to its take. Elsewhere no
// pipe can be looked at this way: open() refuses.

#include <cstddef>

namespace console {

class pipe_look {
 public:
  // Makes the private pipe, for standard input, a pipe; false where none can
  // be made.
  bool open();
  [[nodiscard]] bool is_open() const { return read_end_ != none; }
  // Waits for the other runs' reads of the pipe to be over, and keeps them
  // waiting until unlock(). Without a descriptor to spare, the read goes
  // unlocked.
  void lock();
  void unlock();
  // Copies into `into` up to `size` bytes from the pipe's first, without
  // taking them, waiting while it is empty as read(2) would; 0 at the end.
  // With `long_read`, in a long input, the pipe is widened and looked at up to
  // wide_pipe bytes ahead at once, and the next looks of this read copy on
  // from there. -1 where the pipe refuses to be looked at: then the look
  // closes, and standard input is read as it comes.
  long long look(char* into, std::size_t size, bool long_read);
  // Takes the `size` bytes at the pipe's start, after those passed, through
  // `room` where it must read them.
  void take(char* room, std::size_t room_size, std::size_t size);
  // The same for bytes that a read has gone past and will not look at
  // again: they may be taken later in the read, with more.
  void pass(char* room, std::size_t room_size, std::size_t size);
  // Drops what the private pipe still holds of this read's look, through
  // `room`: the next read looks again, since another reader may take from
  // the pipe meanwhile.
  void forget(char* room, std::size_t size);
  void close();

  // A pipe that fills the reader's buffer holds a long input, and is widened
  // to the largest size any process may set by default
  // (/proc/sys/fs/pipe-max-size). The writer cannot go on while the pipe is
  // full, and the bytes looked at stay in it until the reader is past them;
  // with room for more than the buffer holds, the writer fills the rest
  // while the reader works through what it has.
  static constexpr std::size_t wide_pipe = std::size_t{1} << 20;

 private:
  // Every member starts at zero, so that standard input's object, which
  // holds this one, takes no room in the program's file (.bss, not .data).
  // No descriptor of these is ever 0: that is the pipe itself.
  static constexpr int none = 0;
  int read_end_ = none;  // of the private pipe
  int write_end_ = none;
  std::size_t teed_ = 0;    // bytes of the look in the private pipe, not yet copied out
  std::size_t passed_ = 0;  // bytes gone past, still in the pipe
  int lock_ = none;         // a descriptor of the pipe's own, for the lock
  int discard_ = none;      // /dev/null, which taken bytes are spliced into
  bool discard_refused_ = false;
  bool widened_ = false;
};

}  // namespace console
