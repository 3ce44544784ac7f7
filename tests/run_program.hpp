#pragma once
// The one place where the tests start a program: its standard streams go to
// pipes, to descriptors the caller chooses, nowhere, or a pseudo-terminal; its
// input is fed (all at once, or streamed piece by piece through send()), its
// output collected and its end waited for, and it is killed once a wait on it
// lasts too long, so that no test hangs.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The programs under test: the built ones, unless CALCULATORS_POWER or
// CALCULATORS_CYLINDER name others, such as builds for another processor.
std::string power_program();
std::string cylinder_program();

// Replaces the calling (child) process with the program, with SIGPIPE and
// SIGXFSZ at the defaults a shell gives, whatever this test process has set.
// CALCULATORS_RUNNER, when set, is a command (words split at spaces) that the
// program is handed to, e.g. an emulator: "qemu-aarch64 -L /usr/aarch64-linux-gnu".
[[noreturn]] void exec_program(const std::string& path);

// Whether the programs run through CALCULATORS_RUNNER, whose own process is
// then what the system measures.
bool through_runner();

// The programs' standard output with each of their line ends as "\n", which
// the tests expect. CALCULATORS_LINE_END=crlf says the programs end lines with
// CR LF, as text-mode output on Windows does: each CR LF becomes "\n", and a
// line feed without its CR is marked so that no comparison passes. Whatever
// collects a program's output here applies it.
std::string as_lines(const std::string& out);

// --- Waits that end -------------------------------------------------------------

// How long a program may take to show something or to end; generous, for
// emulated processors. A program that waits where it should not fails its
// test after this, not after ctest's own timeout.
constexpr int patience_ms = 20000;

using deadline = std::chrono::steady_clock::time_point;
deadline deadline_after(int ms);

// Sends all of text to fd; false once the other side has gone or the
// deadline has passed.
bool write_all(int fd, std::string_view text, deadline until = deadline_after(patience_ms));

// What fd gives until its end; timed_out if it has not ended by the deadline.
struct drained {
  std::string text;
  bool timed_out = false;
  bool failed = false;  // ended by an error, such as a connection reset, not by its end
};
drained read_to_end(int fd, deadline until);

// --- A started program ----------------------------------------------------------

struct run_result {
  std::string out;  // through as_lines, but for a terminal's screen
  std::string err;
  int exit_code = -1;      // -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if one did
  bool timed_out = false;  // a wait on it lasted too long, and it was killed
  long max_rss_kib = 0;    // its peak resident memory, from wait4
};

struct launch {
  // Where each standard stream of the program goes: a pipe to this process,
  // nowhere, or else a descriptor of the caller's, which stays the caller's
  // to close.
  static constexpr int piped = -2;
  static constexpr int closed = -1;
  int in = piped;
  int out = piped;
  int err = piped;
  // All three on a new pseudo-terminal instead, in its default (canonical,
  // echoing) mode and as the program's controlling terminal, as a person's
  // session gives it: what is sent is typed, and the screen, echo included,
  // is what is collected as standard output, as it stands.
  bool terminal = false;
  std::vector<std::pair<std::string, std::string>> env;  // set; a value of "\x01" unsets it
  std::function<void()> in_child;                        // runs just before the program, e.g. to set a limit
  int wait_ms = patience_ms;                             // how long any one wait on it may last
};

class started_program {
 public:
  started_program(const std::string& path, const launch& how);
  started_program(started_program&& other) noexcept;
  started_program(const started_program&) = delete;
  started_program& operator=(const started_program&) = delete;
  started_program& operator=(started_program&&) = delete;
  ~started_program();  // kills it if it still runs

  [[nodiscard]] pid_t pid() const { return pid_; }
  // Writes text to its standard input, a pipe (types it, on a terminal),
  // collecting its output meanwhile so that neither side blocks the other;
  // false once the input is closed or the wait has lasted too long.
  bool send(std::string_view text);
  void close_input();
  // Collects standard output until enough(all of it so far, as written)
  // holds, the output ends or the wait lasts too long; returns whether enough.
  bool read_until(const std::function<bool(const std::string&)>& enough);
  // Stops reading standard output, as a reader that goes away.
  void close_output();
  // Ends it at once with SIGKILL, and closes its input.
  void kill_now();
  // Closes its input, collects both outputs to their ends and waits for its
  // end, killing it where a wait lasts too long.
  run_result finish();

 private:
  [[nodiscard]] bool has_ended() const;
  bool pump(std::string_view input, const std::function<bool()>& enough);
  void give_up();

  pid_t pid_ = -1;
  int in_ = -1;  // this process's ends of the pipes, -1 when there is none
  int out_ = -1;
  int err_ = -1;
  int wait_ms_;
  std::string out_text_;
  std::string err_text_;
  bool timed_out_ = false;
  bool terminal_ = false;
};

// --- Runs from start to end -------------------------------------------------------

struct run_options {
  std::string input;                                     // written to standard input, then closed
  std::vector<std::pair<std::string, std::string>> env;  // set; a value of "\x01" unsets it
  std::optional<std::string> stdin_path;                 // open this file as standard input
  std::optional<std::string> stdout_path;                // open this file as standard output
  bool close_stdin = false;                              // start with standard input closed
  bool close_stdout = false;                             // start with standard output closed
  bool stdout_reader_gone = false;                       // a pipe whose reader has already closed
  int timeout_ms = patience_ms;                          // of each wait; then the program is killed
};

run_result run_program(const std::string& path, const run_options& options);

// Answers each prompt only once it has appeared on standard output, as a person
// at the keyboard would; gives up on a prompt after `timeout_ms`. An empty
// answer only waits for its text (the result, say) before the input closes.
// Returns all standard output, and whether every prompt appeared in time.
struct dialogue_result {
  std::string out;
  bool prompts_seen = false;
  int exit_code = -1;
};
dialogue_result run_dialogue(const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& prompt_answer,
                             int timeout_ms = patience_ms);
