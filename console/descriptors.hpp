#pragma once
// Standard input and output as the system's descriptors, and the one call
// that moves bytes through a descriptor on this platform: the C runtime's on
// Windows, the system's elsewhere. The transfer loop (io_wait.hpp) goes
// around each call.

#include <cstddef>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace console {

constexpr int input_fd = 0;
constexpr int output_fd = 1;

#if defined(_WIN32)
// Counts fit: no call moves more than a buffer of the layer, far below 2^31.
inline long long read_some(int fd, char* into, std::size_t size) {
  return _read(fd, into, static_cast<unsigned>(size));
}
// In the C runtime's text mode, as standard output starts, each line feed
// goes out as CR LF; the count returned is of the bytes given.
inline long long write_some(int fd, const char* text, std::size_t size) {
  return _write(fd, text, static_cast<unsigned>(size));
}
#else
inline long long read_some(int fd, char* into, std::size_t size) { return ::read(fd, into, size); }
inline long long write_some(int fd, const char* text, std::size_t size) { return ::write(fd, text, size); }
#endif

}  // namespace console
