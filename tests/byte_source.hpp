#pragma once

#include <cstddef>
#include <string_view>

// Text that holds one byte at a time, so that the reader takes each byte
// in a scan of its own, where a text_source would have it read in place.
class byte_source {
 public:
  explicit byte_source(std::string_view text) : text_(text) {}
  [[nodiscard]] std::string_view held() const { return text_.substr(pos_, 1); }
  void skip(std::size_t n) { pos_ += n; }
  [[nodiscard]] int peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  [[nodiscard]] std::size_t consumed() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};
