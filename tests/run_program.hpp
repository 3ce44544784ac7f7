#pragma once
// Starts a built program with its standard streams on pipes (or on files the
// caller chooses) and collects what it did.

#include <optional>
#include <string>
#include <vector>

// The programs under test: the built ones, unless CALCULATORS_POWER or
// CALCULATORS_CYLINDER name others, such as builds for another processor.
std::string power_program();
std::string cylinder_program();

// Replaces the calling (child) process with the program. CALCULATORS_RUNNER,
// when set, is a command (words split at spaces) that the program is handed
// to, e.g. an emulator: "qemu-aarch64 -L /usr/aarch64-linux-gnu".
[[noreturn]] void exec_program(const std::string& path);

// Whether the programs run through CALCULATORS_RUNNER, whose own process is
// then what the system measures.
bool through_runner();

// The programs' standard output with each of their line ends as "\n", which
// the tests expect. CALCULATORS_LINE_END=crlf says the programs end lines with
// CR LF, as text-mode output on Windows does: each CR LF becomes "\n", and a
// line feed without its CR is marked so that no comparison passes.
// run_program and run_dialogue apply it to what they return.
std::string as_lines(const std::string& out);

struct run_result {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, if one did
};

struct run_options {
  std::string input;                                     // written to standard input, then closed
  std::vector<std::pair<std::string, std::string>> env;  // set; a value of "\x01" unsets it
  std::optional<std::string> stdin_path;                 // open this file as standard input
  std::optional<std::string> stdout_path;                // open this file as standard output
  bool close_stdin = false;                              // start with standard input closed
  bool close_stdout = false;                             // start with standard output closed
  bool stdout_reader_gone = false;                       // a pipe whose reader has already closed
  int timeout_ms = 20000;  // then the program is killed; generous, for emulated processors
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
                             int timeout_ms = 10000);
