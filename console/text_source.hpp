#pragma once
// Text held in memory as a source (source.hpp): the bytes it holds are all
// of the input. The reader's entry over text in memory goes on through it
// where its inlined scan stops.

#include <cstddef>
#include <string_view>

namespace console {

class text_source {
 public:
  explicit text_source(std::string_view text) : next_(text.data()), end_(next_ + text.size()) {}
  [[nodiscard]] std::string_view held() const { return {next_, static_cast<std::size_t>(end_ - next_)}; }
  void skip(std::size_t n) { next_ += n; }
  [[nodiscard]] int peek() const { return next_ != end_ ? static_cast<unsigned char>(*next_) : -1; }

 private:
  const char* next_;
  const char* end_;
};

}  // namespace console
