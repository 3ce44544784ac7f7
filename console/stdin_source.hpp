#pragma once
// Standard input as a source for the reader (source.hpp): bytes are served
// from a buffer of fixed size, so memory does not grow with the input, and
// after every read the input stands right behind the last byte the reader
// took, wherever the system lets a process look at input without taking it.
// Then runs that share one input (`{ power; power; cat; } < file`) each find
// their own numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pipe_look.hpp"

namespace console {

class stdin_source {
 public:
  int peek() { return pos_ != end_ ? static_cast<unsigned char>(buffer_[pos_]) : refill(); }
  [[nodiscard]] std::string_view held() const { return {buffer_.data() + pos_, end_ - pos_}; }
  void skip(std::size_t n) { pos_ += n; }
  // Gives back to standard input what the buffer holds beyond the bytes taken:
  // called when a read is over, so that a run which ends, or is stopped before
  // its next read, leaves the rest of the input to whoever reads it next.
  void after_read();

 private:
  // Refills with a byte or more and returns the first, or EOF at the end.
  int refill();
  // The kinds of standard input, by how much of it the layer may hold.
  enum class kind : std::uint8_t {
    unknown,   // not read yet
    file,      // a file or a block device: read a buffer at a time, and the offset set back after a read
    direct,    // a file open for direct I/O: the same, from aligned offsets
    pipe,      // a Linux pipe, looked at through pipe_look: only the bytes used are taken
    in_place,  // a stream socket or a Windows pipe, which the system looks into: the same
    bytewise,  // a pipe or stream socket that cannot be looked at soundly: read one byte at a time
    stream,    // a terminal, a connection that is also the output, or anything else: read as it comes
  };
  kind classify();
  kind classify_socket();
  std::size_t read_up_to(std::size_t size);
  std::size_t read_direct();
  std::size_t look(bool long_read);
  void take(std::size_t size);
  void take_turns(bool on);

  // Large enough that the calls to refill it cost little per byte, small
  // enough to leave the process's memory a few pages. No larger than the
  // usual pipe, so one look at a pipe fills it.
  static constexpr std::size_t capacity = std::size_t{64} * 1024;
  // A file opened for direct I/O (O_DIRECT) reads only into memory aligned
  // to its device's sector, 512 or 4096 bytes, and in multiples of
  // it: such a read goes into the buffer from its first byte aligned to the
  // larger, the page, which the room past `capacity` leaves space for.
  static constexpr std::size_t direct_io_alignment = 4096;
  static_assert(capacity % direct_io_alignment == 0);
  static_assert(pipe_look::wide_pipe % capacity == 0, "a look in a long read fills whole buffers");
  // The unit in which an x86-64 processor moves memory between its caches.
  static constexpr std::size_t cache_line = 64;

  // Every member starts at zero: standard input's object lies in .bss, and
  // its pages are the system's zero pages until a read writes to them. The
  // few that every read touches come first, and the buffer right behind
  // them, so that a short read touches one page.
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  pipe_look pipe_;
  kind kind_ = kind::unknown;
  bool socket_turns_ = false;  // a stream socket: runs take turns by a lock on standard input itself
  bool socket_locked_ = false;
  bool ended_ = false;  // the input gave its end or an error: it is not asked again
  // From a line's start: the system copies a read into it faster there. The
  // read() floor takes 1.08x to 1.15x as long with its buffer 20 bytes past
  // a line's start, where this one fell; power, 100 MiB from a file, 0.98x
  // the time it took there (side by side, one core).
  alignas(cache_line) std::array<char, capacity + direct_io_alignment> buffer_{};
};

}  // namespace console
