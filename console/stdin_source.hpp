#pragma once
// Standard input as a Source for read_number: bytes are served from a buffer
// of fixed size, so memory does not grow with the input.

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
  [[nodiscard]] std::string_view buffered() const { return {buffer_.data() + pos_, end_ - pos_}; }
  void skip(std::size_t n) { pos_ += n; }
  // The prompt must stand on the screen before the program waits for an answer.
  static void before_read() { std::fflush(stdout); }

 private:
  // Refills with a byte or more and returns the first, or EOF at the end.
  int refill();
  static std::int64_t bytes_left_in_file();

  // Large enough that the calls to refill it cost little per byte, small
  // enough to leave the process's memory a few pages.
  static constexpr std::size_t capacity = std::size_t{64} * 1024;

  enum class kind : std::uint8_t { unknown, file, stream };

  std::array<char, capacity> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::int64_t file_left_ = 0;  // bytes of a regular file not yet in the buffer
  kind kind_ = kind::unknown;
  bool ended_ = false;  // a stream gave EOF: it is not asked again
};

}  // namespace console
