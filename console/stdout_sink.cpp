#include "stdout_sink.hpp"

#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "io_wait.hpp"

namespace console {
namespace {

constexpr int output_fd = 1;

#if defined(_WIN32)
// In the C runtime's text mode, as standard output starts, each line feed
// goes out as CR LF; the count returned is of the bytes given.
long long write_some(const char* text, std::size_t size) {
  return _write(output_fd, text, static_cast<unsigned>(size));
}
#else
long long write_some(const char* text, std::size_t size) { return ::write(output_fd, text, size); }
#endif

}  // namespace

void stdout_sink::write(std::string_view text) {
  if (failed_) return;
  if (text.size() > capacity - used_) flush();
  if (text.size() > capacity) {
    write_out(text.data(), text.size());
    return;
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void stdout_sink::flush() {
  if (used_ == 0) return;
  write_out(buffer_.data(), used_);
  used_ = 0;
}

void stdout_sink::write_out(const char* text, std::size_t size) {
  if (failed_) return;
  const std::size_t written =
      transfer_all(output_fd, ready_for::output, size,
                   [&](std::size_t done, std::size_t left) { return write_some(text + done, left); });
  if (written < size) failed_ = true;
}

}  // namespace console
