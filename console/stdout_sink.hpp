#pragma once
// Standard output through a buffer of fixed size, written out only where the
// dialogue says: before each read that takes place, at each line end, and when
// the program ends. Unlike stdio it loses nothing to an output that another
// process made non-blocking: it waits until the output can take more, and
// finishes every short write. A real write error (the reader gone, a full
// disk, the file-size limit, a failing device) ends the output silently, for
// the rest of the run.

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

class stdout_sink {
 public:
  void write(std::string_view text);
  void flush();

 private:
  // Far more than a run writes between two flush points (a prompt, or the
  // results up to a line end: under a hundred bytes), so that output goes
  // out at those points alone; and a quarter of a page, so that the streams'
  // counts, this buffer and the head of standard input's buffer share one
  // page (console.cpp says why that counts).
  static constexpr std::size_t capacity = 1024;

  // All zero, and the counts first: a short output touches one page.
  std::size_t used_ = 0;
  bool failed_ = false;
  std::array<char, capacity> buffer_{};
};

}  // namespace console
