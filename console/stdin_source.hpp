#pragma once
// Standard input as a source for scan_number (source.hpp): bytes are served from a buffer
// of fixed size, so memory does not grow with the input, and after every read
// the input stands right behind the last byte the reader took, wherever the
// system lets a process look at input without taking it. Then runs that share
// one input (`{ power; power; cat; } < file`) each find their own numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

 private:
  // Refills with a byte or more and returns the first, or EOF at the end.
  int refill();
  // The kinds of standard input, by how much of it the layer may hold.
  enum class kind : std::uint8_t {
    unknown,  // not looked at yet
    file,     // seekable: read in blocks, and the offset is set back after a read
    peeked,   // a pipe looked at with tee(2): only the bytes taken are consumed
    stream,   // a terminal, socket or pipe that cannot be peeked: read as it comes
  };
  kind classify();
  std::size_t read_into_buffer();
  std::size_t peek_pipe();
  void consume_peeked(std::size_t upto);
  void widen_pipe();

  // Large enough that the calls to refill it cost little per byte, small
  // enough to leave the process's memory a few pages. No larger than the
  // usual pipe, so one look at a pipe fills it.
  static constexpr std::size_t capacity = std::size_t{64} * 1024;

  std::array<char, capacity> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t consumed_ = 0;  // of a peeked pipe: the bytes of the buffer already taken from it
  int peek_read_ = -1;        // the private pipe that tee(2) copies standard input into
  int peek_write_ = -1;
  int sink_ = -1;  // /dev/null, where the bytes taken from a peeked pipe go
  kind kind_ = kind::unknown;
  bool widened_ = false;  // a peeked pipe was asked for more room
  bool ended_ = false;    // the input gave its end or an error: it is not asked again
};

}  // namespace console
