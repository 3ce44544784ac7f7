#pragma once

#include <cstddef>
#include <string_view>

// Text that offers only peek() and bump(), so that the reader takes it one
// byte at a time, each a block of one, where a text_source would have it
// read in place.
class byte_source {
 public:
  explicit byte_source(std::string_view text) : text_(text) {}
  [[nodiscard]] int peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  void bump() { ++pos_; }
  [[nodiscard]] std::size_t consumed() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};
