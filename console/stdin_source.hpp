#pragma once
// Standard input as a source for scan_number (source.hpp): bytes are served from a buffer
// of fixed size, so memory does not grow with the input, and after every read
// the input stands right behind the last byte the reader took, wherever the
// system lets a process look at input without taking it. Then runs that share
// one input (`{ power; power; cat; } < file`) each find their own numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

class stdin_source {
 public:
  int peek() { return pos_ != end_ ? static_cast<unsigned char>(buffer_[pos_]) : refill(); }
  void bump() { ++pos_; }
  [[nodiscard]] std::string_view held() const { return {buffer_.data() + pos_, end_ - pos_}; }
  void skip(std::size_t n) { pos_ += n; }
  // Gives back to standard input what the buffer holds beyond the bytes taken:
  // called when a read is over, so that a run which ends, or is stopped before
  // its next read, leaves the rest of the input to whoever reads it next.
  void after_read();
  // Closes the private pipe that a Linux pipe is looked at through, and the
  // /dev/null its bytes are taken into, and reads the input a byte at a time
  // from then on. For a source that ends before its process, as in the
  // tests: the programs' lives as long as the process, with no code run at
  // exit, and the system closes them then.
  void close_look();

 private:
  // Refills with a byte or more and returns the first, or EOF at the end.
  int refill();
  // The kinds of standard input, by how much of it the layer may hold.
  enum class kind : std::uint8_t {
    unknown,   // not looked at yet
    file,      // seekable: read in blocks, and the offset is set back after a read
    direct,    // a file open for direct I/O: the same, from aligned offsets
    peeked,    // a pipe or stream socket looked at without taking: only the bytes used are taken
    bytewise,  // a pipe or stream socket that cannot be looked at soundly: read one byte at a time
    stream,    // a terminal, a connection that is also the output, or anything else: read as it comes
  };
  kind classify();
  std::size_t read_block(std::size_t size);
  void read_direct();
  std::size_t look(std::size_t most);
  void take(std::size_t size);
  void widen_pipe();
  void forget_look();
  void lock(bool on);

  // Large enough that the calls to refill it cost little per byte, small
  // enough to leave the process's memory a few pages. No larger than the
  // usual pipe, so one look at a pipe fills it.
  static constexpr std::size_t capacity = std::size_t{64} * 1024;
  // A file opened for direct I/O (O_DIRECT) reads only into memory aligned
  // to its device's logical block, 512 or 4096 bytes; the buffer is aligned
  // to the larger, the page, and its size is a multiple of it.
  static constexpr std::size_t direct_io_alignment = 4096;
  static_assert(capacity % direct_io_alignment == 0);
  // A pipe that fills the buffer is widened to the largest size any process
  // may set by default (/proc/sys/fs/pipe-max-size), and looked at that far
  // at once; the buffer still takes it a block at a time.
  static constexpr std::size_t wide_pipe = std::size_t{1} << 20;

  alignas(direct_io_alignment) std::array<char, capacity> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  int peek_read_ = -1;  // of a Linux pipe: the private pipe that tee(2) copies it into
  int peek_write_ = -1;
  std::size_t teed_ = 0;  // bytes of the look in the private pipe, not yet in the buffer
  // Of a Linux pipe during a read: a descriptor of its own, whose lock runs
  // that share the pipe hold from the first look of a read to its take.
  int lock_ = -1;
  // Of a Linux pipe: /dev/null, which taken bytes are spliced into.
  static constexpr int no_discard_yet = -1;
  static constexpr int discard_refused = -2;
  int discard_ = no_discard_yet;
  kind kind_ = kind::unknown;
  bool turns_on_input_ = false;  // a stream socket: runs take turns by a lock on standard input itself
  bool input_locked_ = false;
  bool widened_ = false;  // a peeked pipe was asked for more room
  bool ended_ = false;    // the input gave its end or an error: it is not asked again
};

}  // namespace console
