#include "console.hpp"

#include <csignal>
#include <cstddef>
#include <cstdlib>

#include "scan.hpp"
#include "stdin_source.hpp"
#include "stdout_sink.hpp"
#include "write.hpp"

namespace console {
namespace {

// Constant-initialized, with no guard and nothing to run at start: a whole
// run of a program is only a few tens of thousands of instructions, and a
// guard would also pull the C++ exception runtime into a static link. Every
// member starts at zero, so the streams take no room in the program's file
// and cost no page until they are touched. One object, its small members
// first and each buffer behind its own counts: all that a short run touches
// lies in its first kilobyte and a bit, one page wherever the object starts
// in the first half of a page. At the start of .bss it shares the page that
// ends the program's data, which the loader has already written, and a run
// from a file then takes no page fault for its streams. A page first read
// and then written costs two faults, the zero page and then a copy, and on a
// virtual machine a fault can cost a percent of a whole run: with a 4 KiB
// output buffer standard input's counts fell on the next page, 2 faults
// more, and a whole run took 1.03x the time it takes now (static PIE, 2 and
// 10 from a file, medians of 3000 runs taking turns on one core).
struct streams {
  bool output_started = false;
  input_state state;
  stdout_sink output;
  stdin_source input;
};
static_assert(offsetof(streams, input) <= 1024 + 64, "the output's buffer alone stands between the counts");
constinit streams standard;

// Set up with the first text written, one system call: a reader that has
// gone away, or an output file at its size limit, must not end the process
// by a signal; write errors end the output, and the exit status stays 0. The
// two signals are blocked rather than ignored, which takes one call for both
// instead of one each: the program starts no other, and a signal left
// pending goes with the process. What is still held is written when the
// program ends, the one thing run at exit (power's result has no line end
// of its own to flush it).
void start_output() {
  if (standard.output_started) return;
  standard.output_started = true;
#if !defined(_WIN32)
  sigset_t quiet;
  sigemptyset(&quiet);
  sigaddset(&quiet, SIGPIPE);
  sigaddset(&quiet, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &quiet, nullptr);
#endif
  std::atexit([] { standard.output.flush(); });
}

}  // namespace

void write_text(std::string_view text) {
  start_output();
  standard.output.write(text);
}

void read_number(float& number) {
  // A read that takes nothing flushes nothing either.
  if (standard.state.failed || standard.state.at_end) {
    standard.state.failed = true;
    return;
  }
  // The prompt must stand on the screen before the program waits for an answer.
  standard.output.flush();
  scan_number(standard.input, standard.state, number);
  standard.input.after_read();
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
  standard.output.flush();
}

}  // namespace console
