#include "console.hpp"

#include <csignal>
#include <cstdlib>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include "scan.hpp"
#include "stdin_source.hpp"
#include "stdout_sink.hpp"
#include "write.hpp"

namespace console {
namespace {

// Constant-initialized, with no guard and nothing to run at start: a whole
// run of a program is only a few tens of thousands of instructions, and a
// guard would also pull the C++ exception runtime into a static link. Every
// member of both starts at zero, so they take no room in the program's file
// and cost no page until they are written.
struct input {
  stdin_source source;
  input_state state;
};
constinit input standard_input;
constinit stdout_sink standard_output;

// Set up with the first text written, one system call: a reader that has
// gone away, or an output file at its size limit, must not end the process
// by a signal; write errors end the output, and the exit status stays 0. The
// two signals are blocked rather than ignored, which takes one call for both
// instead of one each: the program starts no other, and a signal left
// pending goes with the process. What is still held is written when the
// program ends, the one thing run at exit (power's result has no line end
// of its own to flush it).
constinit bool output_started = false;
void start_output() {
  if (output_started) return;
  output_started = true;
#if !defined(_WIN32)
  sigset_t quiet;
  sigemptyset(&quiet);
  sigaddset(&quiet, SIGPIPE);
  sigaddset(&quiet, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &quiet, nullptr);
#endif
  std::atexit([] { standard_output.flush(); });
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
