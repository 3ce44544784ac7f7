#pragma once
// Text held in memory as a source for scan_number, for callers that have the
// whole input: the bytes it holds are all of them.

#include <cstddef>
#include <string_view>

namespace console {

// A source over text held in memory, for callers that have the whole input.
class text_source {
 public:
  explicit text_source(std::string_view text)
      : begin_(text.data()), next_(begin_), end_(begin_ + text.size()) {}
  [[nodiscard]] int peek() const { return next_ != end_ ? static_cast<unsigned char>(*next_) : -1; }
  void bump() { ++next_; }
  [[nodiscard]] std::string_view held() const { return {next_, static_cast<std::size_t>(end_ - next_)}; }
  void skip(std::size_t n) { next_ += n; }
  [[nodiscard]] std::size_t consumed() const { return static_cast<std::size_t>(next_ - begin_); }

 private:
  const char* begin_;
  const char* next_;
  const char* end_;
};

}  // namespace console
