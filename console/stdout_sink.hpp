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
  // results up to a line end), so that output goes out at those points alone;
  // a page, as much as stdio holds for a pipe.
  static constexpr std::size_t capacity = 4096;

  // All zero, and the counts first: a short output touches one page.
  std::size_t used_ = 0;
  bool failed_ = false;
  std::array<char, capacity> buffer_{};
};

}  // namespace console
