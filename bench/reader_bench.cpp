// The reader beside the standard library's: bytes per second on a long digit
// string, on long white space, and on many typical short numbers, each held in
// memory so that only the parsing is timed.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>

#include "read.hpp"

namespace {

// Large enough that the per-call costs vanish, small enough for a quick run.
constexpr std::size_t long_size = 8 << 20;

std::string long_digits() {
  std::string s = "0.";
  for (std::size_t i = 0; s.size() < long_size; ++i) s += static_cast<char>('0' + (i * 7 + 3) % 10);
  return s + '\n';
}

std::string long_space() {
  std::string s(long_size, ' ');
  for (std::size_t i = 0; i < s.size(); i += 61) s[i] = '\n';
  return s + "2\n";
}

// The kind of answers a person types, repeated.
std::string short_numbers() {
  static constexpr const char* typical[] = {"2",     "10",      "3.14",    "-0.5",   "1e10", "123.456",
                                            "0.001", "7",       "-12",     "2.5e-3", "100",  "0.1",
                                            "42",    "6.02e23", "-1.5E+2", "9999",   "0",    "65536"};
  std::string s;
  while (s.size() < (64 << 10))
    for (const char* t : typical) (s += t) += '\n';
  return s;
}

const std::string& input(int which) {
  static const std::string inputs[] = {long_digits(), long_space(), short_numbers()};
  return inputs[which];
}

enum { digits, space, numbers };

void console_reader(benchmark::State& state, int which) {
  const std::string& text = input(which);
  for (auto _ : state) {
    console::text_source in(text);
    console::input_state st;
    while (!st.failed && !st.at_end) {
      float v = 0;
      console::read_number(in, st, v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void istream_float(benchmark::State& state, int which) {
  const std::string& text = input(which);
  for (auto _ : state) {
    std::istringstream in(text);
    float v = 0;
    while (in >> v) benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void strtof_loop(benchmark::State& state, int which) {
  const std::string& text = input(which);
  for (auto _ : state) {
    const char* p = text.c_str();
    for (;;) {
      char* end = nullptr;
      const float v = std::strtof(p, &end);
      if (end == p) break;
      benchmark::DoNotOptimize(v);
      p = end;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// from_chars skips no white space and takes no leading '+': the loop does both.
void from_chars_loop(benchmark::State& state, int which) {
  const std::string& text = input(which);
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
      while (p != end && console::detail::is_space(static_cast<unsigned char>(*p))) ++p;
      if (p != end && *p == '+') ++p;
      float v = 0;
      const auto r = std::from_chars(p, end, v);
      if (r.ptr == p) break;
      benchmark::DoNotOptimize(v);
      p = r.ptr;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(console_reader, long_digits, digits);
BENCHMARK_CAPTURE(istream_float, long_digits, digits);
BENCHMARK_CAPTURE(strtof_loop, long_digits, digits);
BENCHMARK_CAPTURE(from_chars_loop, long_digits, digits);
BENCHMARK_CAPTURE(console_reader, long_space, space);
BENCHMARK_CAPTURE(istream_float, long_space, space);
BENCHMARK_CAPTURE(strtof_loop, long_space, space);
BENCHMARK_CAPTURE(from_chars_loop, long_space, space);
BENCHMARK_CAPTURE(console_reader, short_numbers, numbers);
BENCHMARK_CAPTURE(istream_float, short_numbers, numbers);
BENCHMARK_CAPTURE(strtof_loop, short_numbers, numbers);
BENCHMARK_CAPTURE(from_chars_loop, short_numbers, numbers);

}  // namespace
