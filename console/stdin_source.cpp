#include "stdin_source.hpp"

#include <algorithm>

namespace console {

// Only a stream that can seek and reports an end beyond its position is read
// in blocks: a file never makes a read wait, and its length says how many
// bytes are there. A terminal or a pipe cannot seek; from those one byte is
// taken per call, since asking for more could wait for bytes that the person
// typing will only send after seeing the next prompt. A seekable device that
// reports no length is treated the same way.
std::int64_t stdin_source::bytes_left_in_file() {
  const long here = std::ftell(stdin);
  if (here < 0 || std::fseek(stdin, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(stdin);
  if (std::fseek(stdin, here, SEEK_SET) != 0) return 0;  // a file seeks back where it was
  return end > here ? end - here : 0;
}

int stdin_source::refill() {
  pos_ = end_ = 0;
  if (kind_ == kind::unknown) kind_ = std::ftell(stdin) >= 0 ? kind::file : kind::stream;
  if (kind_ == kind::file) {
    // A used-up length is measured again, in case the file grew; when nothing
    // is left, any later bytes come one at a time.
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
  const int c = std::getc(stdin);
  if (c == EOF) return EOF;
  buffer_[0] = static_cast<char>(c);
  end_ = 1;
  return c;
}

}  // namespace console
