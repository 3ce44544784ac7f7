#include "stdout_sink.hpp"

#include <algorithm>
#include <cstring>

#include "descriptors.hpp"
#include "io_wait.hpp"

namespace console {

// Text that does not fit goes out as the buffer fills, a buffer at a time;
// the programs' own never fill it between two flush points.
void stdout_sink::write(std::string_view text) {
  while (!failed_ && !text.empty()) {
    if (used_ == capacity) flush();
    const std::size_t n = std::min(text.size(), capacity - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void stdout_sink::flush() {
  if (used_ == 0 || failed_) return;
  const std::size_t written = transfer_all(
      output_fd, ready_for::output, used_,
      [&](std::size_t done, std::size_t left) { return write_some(output_fd, buffer_.data() + done, left); });
  if (written < used_) failed_ = true;
  used_ = 0;
}

}  // namespace console
