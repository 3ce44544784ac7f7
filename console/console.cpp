#include "console.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "scan.hpp"
#include "stdin_source.hpp"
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

// A reader that has gone away, or an output file at its size limit, must not
// end the process by a signal: write errors are ignored, and the exit status
// stays 0. Where neither signal exists, the flag only saves the second call.
constinit bool write_signals_ignored = false;
void ignore_write_signals() {
  if (write_signals_ignored) return;
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  write_signals_ignored = true;
}

}  // namespace

void write_text(std::string_view text) {
  ignore_write_signals();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void read_number(float& number) {
  input_state& state = standard_input.state;
  if (state.failed || state.at_end) {
    state.failed = true;  // nothing is read or flushed
    return;
  }
  // The prompt must stand on the screen before the program waits for an answer.
  std::fflush(stdout);
  scan_number(standard_input.source, state, number);
  standard_input.source.after_read();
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
  std::fflush(stdout);
}

}  // namespace console
