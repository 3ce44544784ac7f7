// The built programs when their streams misbehave, at a terminal, and on an
// input that does not end for a long time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "dialogue.hpp"
#include "run_program.hpp"

namespace {

// --- Standard output that cannot be written -------------------------------

enum class output_fault { full, closed, reader_gone };

using fault_case = std::tuple<calculator, output_fault>;

class lost_output : public testing::TestWithParam<fault_case> {};

// Nothing the programs write can reach anyone, and they must not complain or
// fail for it: exit status 0, nothing on standard error, no signal.
TEST_P(lost_output, exits_0_and_says_nothing) {
  const auto [program, fault] = GetParam();
  run_options o;
  o.input = "2\n10\n";
  if (fault == output_fault::full) o.stdout_path = "/dev/full";
  o.close_stdout = fault == output_fault::closed;
  o.stdout_reader_gone = fault == output_fault::reader_gone;
  const run_result r = run_program(path_of(program), o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
}
INSTANTIATE_TEST_SUITE_P(all, lost_output,
                         testing::Combine(testing::Values(calculator::power, calculator::cylinder),
                                          testing::Values(output_fault::full, output_fault::closed,
                                                          output_fault::reader_gone)));

// A reader that takes the first prompt and leaves, as `head -c 16` does on
// power: the later writes, the line end's flush in the middle of cylinder's
// result among them, go to a pipe that nobody reads any more.
TEST(lost_output, reader_leaving_after_the_first_prompt) {
  for (const calculator c : {calculator::power, calculator::cylinder}) {
    started_program program(path_of(c), {});
    const std::string first_prompt = prompts_of(c)[0];
    std::string seen;
    program.read_until([&](const std::string& out) {
      seen = out;
      return out.size() >= first_prompt.size();
    });
    EXPECT_EQ(seen, first_prompt);
    program.close_output();
    program.send("2\n10\n");
    const run_result r = program.finish();
    EXPECT_EQ(r.exit_code, 0) << name_of(c) << " signal " << r.signal;
    EXPECT_EQ(r.err, "") << name_of(c);
  }
}

// --- Standard input that is missing, broken or oddly ended -------------------

struct input_case {
  calculator program;
  run_options options;
  std::string written;  // after the prompts
  std::string what;
};
std::ostream& operator<<(std::ostream& os, const input_case& c) {
  return os << name_of(c.program) << ": " << c.what;
}

run_options closed_input() {
  run_options o;
  o.close_stdin = true;
  return o;
}
run_options from_file(const std::string& path) {
  run_options o;
  o.stdin_path = path;
  return o;
}
run_options typed(const std::string& text) {
  run_options o;
  o.input = text;
  return o;
}

class odd_input : public testing::TestWithParam<input_case> {};
TEST_P(odd_input, reads_as_far_as_it_can) {
  const input_case& c = GetParam();
  const run_result r = run_program(path_of(c.program), c.options);
  EXPECT_EQ(r.out, all_prompts_of(c.program) + c.written);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.signal, 0);
}
INSTANTIATE_TEST_SUITE_P(
    all, odd_input,
    testing::Values(
        // No standard input at all: both reads take nothing.
        input_case{calculator::power, closed_input(), "0^0 = 1", "closed"},
        input_case{calculator::cylinder, closed_input(), areas("0", "0"), "closed"},
        // A directory opens but every read of it fails.
        input_case{calculator::power, from_file("/"), "0^0 = 1", "read error"},
        input_case{calculator::cylinder, from_file("/"), areas("0", "0"), "read error"},
        input_case{calculator::power, from_file("/dev/null"), "0^0 = 1", "empty file"},
        input_case{calculator::cylinder, typed("2"), areas("25.12", "0"), "one number, no line end"},
        input_case{calculator::cylinder, typed("2\r\n3\r\n"), areas("62.8", "37.68"), "CR LF"},
        input_case{calculator::power, typed("2\r10\r"), "2^10 = 1024", "CR alone"},
        input_case{calculator::power, typed("\r\n\r\n2\r\n\r\n10\r\n"), "2^10 = 1024", "empty CR LF lines"}));

// --- A person at a terminal ----------------------------------------------------

struct keystrokes {
  std::string after;  // what must stand on the screen before typing
  std::string keys;   // none: `after` is only waited for
};
struct terminal_case {
  calculator program;
  std::vector<keystrokes> typing;
  std::string screen;  // everything the terminal shows, echo included
  std::string what;
};
std::ostream& operator<<(std::ostream& os, const terminal_case& c) {
  return os << name_of(c.program) << ": " << c.what;
}

struct terminal_session {
  std::string screen;
  int exit_code = -1;
  int signal = 0;
  std::string never_shown;  // the first text typing waited for in vain
};

// Runs the program on a pseudo-terminal in its default (canonical, echoing)
// mode; each answer is typed only once what it waits for is on the screen.
terminal_session type_at_a_terminal(calculator program, const std::vector<keystrokes>& typing) {
  terminal_session session;
  launch how;
  how.terminal = true;
  started_program at_terminal(path_of(program), how);
  std::size_t looked_at = 0;
  for (const keystrokes& k : typing) {
    std::size_t at = std::string::npos;
    at_terminal.read_until([&](const std::string& screen) {
      return (at = screen.find(k.after, looked_at)) != std::string::npos;
    });
    if (at == std::string::npos) {
      session.never_shown = k.after;
      break;
    }
    looked_at = at + k.after.size();
    if (!at_terminal.send(k.keys)) break;
  }
  const run_result r = at_terminal.finish();
  session.screen = r.out;
  session.exit_code = r.exit_code;
  session.signal = r.signal;
  return session;
}

class at_a_terminal : public testing::TestWithParam<terminal_case> {};

TEST_P(at_a_terminal, shows_the_answers_and_the_result) {
  const terminal_case& c = GetParam();
  const terminal_session t = type_at_a_terminal(c.program, c.typing);
  EXPECT_EQ(t.never_shown, "") << "on \"" << t.screen << '"';
  EXPECT_EQ(t.screen, c.screen);
  EXPECT_EQ(t.exit_code, 0) << "signal " << t.signal;
}

// The terminal echoes each typed line end as CR LF and turns the programs'
// own line end into CR LF as well.
INSTANTIATE_TEST_SUITE_P(
    all, at_a_terminal,
    testing::Values(terminal_case{calculator::power,
                                  {{power_base_prompt, "2\n"}, {power_exponent_prompt, "10\n"}},
                                  power_base_prompt + "2\r\n" + power_exponent_prompt + "10\r\n2^10 = 1024",
                                  "one answer a line"},
                    terminal_case{calculator::cylinder,
                                  {{cylinder_radius_prompt, "2\n"}, {cylinder_height_prompt, "3\n"}},
                                  cylinder_radius_prompt + "2\r\n" + cylinder_height_prompt + "3\r\n" +
                                      area_label + "62.8\r\n" + volume_label + "37.68",
                                  "one answer a line"},
                    // Both answers on the first line: the second prompt needs no waiting.
                    terminal_case{calculator::power,
                                  {{power_base_prompt, "2 10\n"}},
                                  power_base_prompt + "2 10\r\n" + power_exponent_prompt + "2^10 = 1024",
                                  "both answers at once"},
                    // A typo erased with backspace: the program gets the line as corrected.
                    terminal_case{
                        calculator::power,
                        {{power_base_prompt,
                          "3\x7f"
                          "2\n"},
                         {power_exponent_prompt, "10\n"}},
                        power_base_prompt + "3\b \b2\r\n" + power_exponent_prompt + "10\r\n2^10 = 1024",
                        "backspace"},
                    // Ctrl-D ends the input for the whole run: the result comes with nothing
                    // more typed, as the terminal is not asked again. At the second prompt
                    // the exponent stays 0; at the first, both numbers do.
                    terminal_case{calculator::power,
                                  {{power_base_prompt, "2\n"}, {power_exponent_prompt, "\x04"}, {"2^0", ""}},
                                  power_base_prompt + "2\r\n" + power_exponent_prompt + "2^0 = 1",
                                  "end of input typed"},
                    terminal_case{calculator::power,
                                  {{power_base_prompt, "\x04"}, {"0^0 = 1", ""}},
                                  power_prompts + "0^0 = 1",
                                  "end of input typed at the first prompt"},
                    terminal_case{calculator::cylinder,
                                  {{cylinder_radius_prompt, "\x04"}, {volume_label + "0", ""}},
                                  cylinder_prompts + area_label + "0\r\n" + volume_label + "0",
                                  "end of input typed at the first prompt"}));

// --- Answers typed line by line ------------------------------------------------

// A line may end the answer in any state of the reader: after a point, a sign,
// an e, an e and its sign, digits, or trailing spaces. Either way the next
// prompt (or the result) must come at once: taking more of the input than
// that line would leave the program waiting for a line that the person types
// only after seeing the prompt.
struct ending {
  const char* answer;  // reads as 2, or fails
  bool complete;
};
constexpr ending endings[] = {{"2.", true},   {"-", false}, {"2e", false},
                              {"2e+", false}, {"2", true},  {"2  ", true}};

enum class line_transport { pipe, terminal };
std::ostream& operator<<(std::ostream& os, line_transport t) {
  return os << (t == line_transport::pipe ? "pipe" : "terminal");
}

struct line_case {
  calculator program;
  std::vector<std::string> answers;  // one a line; none after one that fails, as none is read
  std::string result;                // after the prompts
};
std::ostream& operator<<(std::ostream& os, const line_case& c) {
  os << name_of(c.program) << ":";
  for (const std::string& a : c.answers) os << " \"" << a << '"';
  return os;
}

std::vector<line_case> line_cases() {
  std::vector<line_case> cases;
  for (const ending& e : endings) {
    // The ending in the first answer, then in the second after a 3.
    if (e.complete) {
      cases.push_back({calculator::power, {e.answer, "3"}, "2^3 = 8"});
      cases.push_back({calculator::cylinder, {e.answer, "3"}, areas("62.8", "37.68")});
    } else {
      cases.push_back({calculator::power, {e.answer}, "0^0 = 1"});
      cases.push_back({calculator::cylinder, {e.answer}, areas("0", "0")});
    }
    cases.push_back({calculator::power, {"3", e.answer}, e.complete ? "3^2 = 9" : "3^0 = 1"});
    cases.push_back(
        {calculator::cylinder, {"3", e.answer}, e.complete ? areas("94.2", "56.52") : areas("56.52", "0")});
  }
  return cases;
}

class line_by_line : public testing::TestWithParam<std::tuple<line_transport, line_case>> {};

TEST_P(line_by_line, each_line_ends_its_answer) {
  const auto& [transport, c] = GetParam();
  const auto prompts = prompts_of(c.program);
  if (transport == line_transport::pipe) {
    // The result is waited for too, before the input is closed.
    std::vector<std::pair<std::string, std::string>> steps;
    for (std::size_t i = 0; i < prompts.size(); ++i)
      steps.emplace_back(prompts[i], i < c.answers.size() ? c.answers[i] + "\n" : "");
    steps.emplace_back(c.result, "");
    const dialogue_result r = run_dialogue(path_of(c.program), steps, patience_ms);
    EXPECT_TRUE(r.prompts_seen) << "shown: \"" << r.out << '"';
    EXPECT_EQ(r.out, prompts[0] + prompts[1] + c.result);
    EXPECT_EQ(r.exit_code, 0);
    return;
  }
  std::vector<keystrokes> typing;
  std::string screen;
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    screen += prompts[i];
    if (i < c.answers.size()) {
      typing.push_back({prompts[i], c.answers[i] + "\n"});
      screen += c.answers[i] + "\r\n";
    }
  }
  std::string result = c.result;
  if (const auto at = result.find('\n'); at != std::string::npos) result.replace(at, 1, "\r\n");
  const terminal_session t = type_at_a_terminal(c.program, typing);
  EXPECT_EQ(t.never_shown, "") << "on \"" << t.screen << '"';
  EXPECT_EQ(t.screen, screen + result);
  EXPECT_EQ(t.exit_code, 0) << "signal " << t.signal;
}
INSTANTIATE_TEST_SUITE_P(all, line_by_line,
                         testing::Combine(testing::Values(line_transport::pipe, line_transport::terminal),
                                          testing::ValuesIn(line_cases())));

// --- An input that goes on for gigabytes ------------------------------------------

// The programs must read a number of any length in bounded memory.
constexpr long rss_limit_kib = 8L * 1024;

// Halfway between the float 1 and the next one up, 1 + 2^-23: as written it
// rounds to even, that is to 1; any nonzero digit after it, however
// far, makes it round up. Raised to 2^24 the two neighbours give 1 and about
// e^2, so the result shows which one was read.
const std::string midpoint_of_1_and_next = "1.000000059604644775390625";
const std::string exponent_line = "\n16777216\n";
const std::string rounded_up_result = "1^1.67772e+007 = 7.38906";

struct endless_result {
  run_result run;             // its max_rss_kib includes what the child held before exec
  long hiwater_rss_kib = -1;  // the program's own peak, just before its input ended
};

long hiwater_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Feeds power the midpoint, then `zeros` zeros, then a 1 and the exponent, as a
// generator behind a pipe would, and collects what the program did.
endless_result run_endless(std::uint64_t zeros) {
  endless_result result;
  started_program program(power_program(), {});
  static const std::string block(1 << 16, '0');
  bool open = program.send(midpoint_of_1_and_next);
  for (std::uint64_t left = zeros; open && left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    open = program.send(std::string_view(block).substr(0, n));
    left -= n;
  }
  result.hiwater_rss_kib = hiwater_kib(program.pid());
  if (open) program.send("1" + exponent_line);
  result.run = program.finish();
  return result;
}

void expect_endless(std::uint64_t zeros) {
  if (through_runner()) GTEST_SKIP() << "the memory measured would be the runner's, not the program's";
  const endless_result e = run_endless(zeros);
  const run_result& r = e.run;
  EXPECT_EQ(r.out, power_prompts + rounded_up_result);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal;
  EXPECT_GT(e.hiwater_rss_kib, 0);
  EXPECT_LT(e.hiwater_rss_kib, rss_limit_kib);
  EXPECT_LT(r.max_rss_kib, rss_limit_kib);
  std::cout << "peak resident memory: " << e.hiwater_rss_kib << " KiB (program), " << r.max_rss_kib
            << " KiB (wait4)\n";
}

// A quarter of a GiB: enough that storing the digits would show, quick
// enough for every run of the suite.
constexpr std::uint64_t quarter_gib = std::uint64_t{1} << 28;
TEST(endless_input, quarter_gib_of_digits_in_bounded_memory) { expect_endless(quarter_gib); }

// More digits than a 32-bit count can hold. Long: run with CALCULATORS_LONG=1
// (ctest -L long).
constexpr std::uint64_t past_32_bits = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 20);
TEST(endless_input_long, four_gib_of_digits_in_bounded_memory) {
  if (std::getenv("CALCULATORS_LONG") == nullptr) GTEST_SKIP() << "long: set CALCULATORS_LONG=1";
  expect_endless(past_32_bits);
}

}  // namespace
