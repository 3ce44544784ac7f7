#include "stdin_source.hpp"

#include <algorithm>

#include "read.hpp"

namespace console {

// Only a stream that can seek and reports an end beyond its position is read
// in blocks: a file never makes a read wait, and its length says how many
// bytes are there. A terminal or a pipe cannot seek, and asking it for a byte
// that the reader would not look at could wait for what the person typing
// sends only after seeing the next prompt. A seekable device that reports no
// length is treated the same way.
std::int64_t stdin_source::bytes_left_in_file() {
  const long here = std::ftell(stdin);
  if (here < 0 || std::fseek(stdin, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(stdin);
  if (std::fseek(stdin, here, SEEK_SET) != 0) return 0;  // a file seeks back where it was
  return end > here ? end - here : 0;
}

// The bytes the reader takes in runs: the layer must agree with it on them.
using detail::is_digit;
using detail::is_space;

int stdin_source::refill() {
  // Only the white-space skip before a number takes white space, so white
  // space after white space that was taken will be taken too (also at the
  // very start, where every read begins with that skip).
  const bool skipping_space = end_ == 0 || is_space(static_cast<unsigned char>(buffer_[end_ - 1]));
  pos_ = end_ = 0;
  if (kind_ == kind::unknown) kind_ = std::ftell(stdin) >= 0 ? kind::file : kind::stream;
  if (kind_ == kind::file) {
    // A used-up length is measured again, in case the file grew; when nothing
    // is left, any later bytes come as from a stream.
    if (file_left_ == 0) file_left_ = bytes_left_in_file();
    if (file_left_ == 0) kind_ = kind::stream;
  }
  if (kind_ == kind::file) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(file_left_, capacity));
    end_ = std::fread(buffer_.data(), 1, want, stdin);
    // A short count means the file shrank or failed: measure again next time.
    file_left_ = end_ == want ? file_left_ - static_cast<std::int64_t>(want) : 0;
    if (end_ != 0) return static_cast<unsigned char>(buffer_[0]);
  }
  if (ended_) return EOF;
  const int first = std::getc(stdin);
  if (first == EOF) {
    ended_ = true;
    return EOF;
  }
  buffer_[end_++] = static_cast<char>(first);
  // The reader takes every digit it sees and then looks at the byte after
  // it, so a run of digits (or of skipped white space) is gathered up to and
  // including the first byte that may end it, and not one byte further.
  const bool digits = is_digit(first);
  if (digits || (skipping_space && is_space(first))) {
    while (end_ < capacity) {
      const int c = std::getc(stdin);
      if (c == EOF) {
        ended_ = true;
        break;
      }
      buffer_[end_++] = static_cast<char>(c);
      if (digits ? !is_digit(c) : !is_space(c)) break;
    }
  }
  return first;
}

}  // namespace console
