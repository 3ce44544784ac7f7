#include "console.hpp"

#include <csignal>
#include <cstdlib>

#include "scan.hpp"
#include "stdin_source.hpp"
#include "stdout_sink.hpp"
#include "write.hpp"

namespace console {
namespace {

// Constant-initialized, with no guard and nothing to run at start or exit:
// a whole run of a program is only a few tens of thousands of instructions, and
// a guard would also pull the C++ exception runtime into a static link.
struct input {
  stdin_source source;
  input_state state;
};
constinit input standard_input;
constinit stdout_sink standard_output;

// Set up with the first text written. A reader that has gone away, or an
// output file at its size limit, must not end the process by a signal: write
// errors end the output, and the exit status stays 0. What is still held is
// written when the program ends.
constinit bool output_started = false;
void start_output() {
  if (output_started) return;
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::atexit([] { standard_output.flush(); });
  output_started = true;
}

}  // namespace

void write_text(std::string_view text) {
  start_output();
  standard_output.write(text);
}

void read_number(float& number) {
  input& in = standard_input;
  // A read that takes nothing flushes nothing either.
  if (in.state.failed || in.state.at_end) {
    in.state.failed = true;
    return;
  }
  // The prompt must stand on the screen before the program waits for an answer.
  standard_output.flush();
  scan_number(in.source, in.state, number);
  in.source.after_read();
}

int exponent_digits_from_environment() {
  const char* v = std::getenv("PRINTF_EXPONENT_DIGITS");
  return v != nullptr && (v[0] == '0' || v[0] == '1' || v[0] == '2') ? 2 : 3;
}

void write_number(float number) {
  write_text(format_number(number, exponent_digits_from_environment()).view());
}

void end_line() {
  write_text("\n");
  standard_output.flush();
}

}  // namespace console
