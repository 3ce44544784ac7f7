#pragma once

#include <cstddef>
#include <string_view>

// Text that holds its bytes in two blocks, split at `cut`, as standard input
// holds a number that crosses the end of its buffer: the scan stops at the
// end of the first, and must go on in the second from where it stood.
class split_source {
 public:
  split_source(std::string_view text, std::size_t cut) : text_(text), cut_(cut) {}
  [[nodiscard]] int peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  [[nodiscard]] std::string_view held() const {
    return text_.substr(pos_, pos_ < cut_ ? cut_ - pos_ : std::string_view::npos);
  }
  void skip(std::size_t n) { pos_ += n; }
  [[nodiscard]] std::size_t consumed() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t cut_;
  std::size_t pos_ = 0;
};
