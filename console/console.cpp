#include "console.hpp"

#include <csignal>
#include <cstdio>

#include "read.hpp"
#include "stdin_source.hpp"
#include "write.hpp"

namespace console {
namespace {

struct input {
  stdin_source source;
  input_state state;
};

input& standard_input() {
  static input in;
  return in;
}

// A reader that has gone away must not end the process by a signal: write
// errors are ignored, and the exit status stays 0.
void ignore_broken_pipe() {
#ifdef SIGPIPE
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

void write_text(std::string_view text) {
  ignore_broken_pipe();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void read_number(float& number) {
  input& in = standard_input();
  console::read_number(in.source, in.state, number);
}

void write_number(float number) {
  write_text(format_number(number, exponent_digits_from_environment()).view());
}

void end_line() {
  write_text("\n");
  std::fflush(stdout);
}

}  // namespace console
