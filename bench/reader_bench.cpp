// The reader beside other parsers of text held in memory, so that only the
// parsing is timed. Per number: a million numbers of one kind, one a line as
// the programs meet them, each parser storing every value, and every parser's
// values checked bit for bit against strtof's (a mismatch fails the
// benchmark); each parser alone, and side by side in chunks. Per byte: one
// long digit string, long white space, mixed and spaces alone, and typical
// short answers.

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scan.hpp"

// bench/run.sh's padded layout: every function of this file moved by
// READER_BENCH_PADDING bytes, to show how far the figures move with where
// the code lands and nothing else.
#ifdef READER_BENCH_PADDING
#define READER_BENCH_TEXT(n) #n
#define READER_BENCH_SKIP(n) ".text\n.skip " READER_BENCH_TEXT(n) ", 0x90\n"
asm(READER_BENCH_SKIP(READER_BENCH_PADDING));
#endif

namespace {

// ---- per number ----

constexpr std::size_t numbers_per_iteration = 1'000'000;

// Each kind is written as a magnitude; mixed_signs below puts a minus sign
// before half of them at random, as where numbers of both signs come mixed,
// and positive leaves them all without, where a branch on the sign always
// guesses right.

// Answers as a person types them: 739, 70.5, 0.25.
std::string short_number(std::mt19937_64& rng) {
  std::string s = std::to_string(rng() % 1000);
  if (rng() % 2 == 0) s += '.' + std::to_string(rng() % (rng() % 2 == 0 ? 10 : 100));
  return s;
}

std::string integer(std::mt19937_64& rng) { return std::to_string(rng() % 1000); }

// The kind of answers a person types, one at random.
constexpr const char* typed_answers[] = {"2",     "10",      "3.14",   "0.5",    "1e10", "123.456",
                                         "0.001", "7",       "12",     "2.5e-3", "100",  "0.1",
                                         "42",    "6.02e23", "1.5E+2", "9999",   "0",    "65536"};
std::string typed_answer(std::mt19937_64& rng) { return typed_answers[rng() % std::size(typed_answers)]; }

std::string printed(const char* format, double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, d);
  return buf;
}

float random_positive_float(std::mt19937_64& rng) {
  float f = 0;
  do f = std::bit_cast<float>(static_cast<std::uint32_t>(rng() >> 33));
  while (!std::isfinite(f));
  return f;
}

// A float of any finite positive bit pattern in the nine digits that single
// it out.
std::string nine_digits(std::mt19937_64& rng) { return printed("%.9g", random_positive_float(rng)); }

// A double in the float range, as a program that computes in double prints
// it: 17 digits, more than the 9 that decide a float, so that the reader has
// to round away the digits past them.
std::string seventeen_digits(std::mt19937_64& rng) {
  // The 29 bits that a double holds below a float's last bit.
  constexpr std::uint64_t below_float = (std::uint64_t{1} << 29) - 1;
  double d = 0;
  do
    d = std::bit_cast<double>(std::bit_cast<std::uint64_t>(double{random_positive_float(rng)}) |
                              (rng() & below_float));
  while (d > std::numeric_limits<float>::max());
  return printed("%.17g", d);
}

// A subnormal float in nine digits: the conversion's other end, where fewer
// bits are kept and the exponent is past the normal ones.
std::string subnormal(std::mt19937_64& rng) {
  constexpr std::uint32_t largest_subnormal = 0x007f'ffff;
  return printed("%.9g", std::bit_cast<float>(static_cast<std::uint32_t>(1 + rng() % largest_subnormal)));
}

// 30 to 40 digits, one to twenty of them before the point: past what one
// 64-bit integer holds, and inside the float range.
std::string long_number(std::mt19937_64& rng) {
  const int n = 30 + static_cast<int>(rng() % 11);
  const int point = 1 + static_cast<int>(rng() % 20);
  std::string s(1, static_cast<char>('1' + rng() % 9));
  for (int i = 1; i < n; ++i) {
    if (i == point) s += '.';
    s += static_cast<char>('0' + rng() % 10);
  }
  return s;
}

struct kind {
  const char* name;
  std::string (*make)(std::mt19937_64&);
  bool mixed_signs;
};
// Each kind with both signs mixed, then with positive numbers alone
// (named <kind>_positive).
constexpr kind kinds[] = {{"short", short_number, true},
                          {"integers", integer, true},
                          {"typed", typed_answer, true},
                          {"nine_digits", nine_digits, true},
                          {"seventeen_digits", seventeen_digits, true},
                          {"subnormals", subnormal, true},
                          {"long", long_number, true},
                          {"short_positive", short_number, false},
                          {"integers_positive", integer, false},
                          {"typed_positive", typed_answer, false},
                          {"nine_digits_positive", nine_digits, false},
                          {"seventeen_digits_positive", seventeen_digits, false},
                          {"subnormals_positive", subnormal, false},
                          {"long_positive", long_number, false}};
constexpr std::size_t kind_count = std::size(kinds);

struct numbers {
  std::string text;                 // one number a line
  std::vector<std::uint32_t> bits;  // strtof's value of each
};

numbers make_numbers(std::size_t k) {
  std::mt19937_64 rng(20261222 + k);
  numbers n;
  for (std::size_t i = 0; i < numbers_per_iteration; ++i) {
    std::string s = kinds[k].make(rng);
    if (kinds[k].mixed_signs && rng() % 2 == 0) s.insert(0, 1, '-');
    n.text += s;
    n.text += '\n';
    n.bits.push_back(std::bit_cast<std::uint32_t>(std::strtof(s.c_str(), nullptr)));
  }
  return n;
}

// Each kind made when it is first asked for, so that a run of a few kinds
// (under callgrind, say) does not wait for all of them.
const numbers& input_numbers(std::size_t k) {
  static std::array<numbers, kind_count> all;
  if (all[k].bits.empty()) all[k] = make_numbers(k);
  return all[k];
}

// What is wrong with the `count` values a parser stored in `out`, against
// strtof's; empty when nothing is.
std::string fault(const float* out, std::size_t count, const numbers& n) {
  if (count != n.bits.size())
    return "stopped after " + std::to_string(count) + " of " + std::to_string(n.bits.size()) + " numbers";
  for (std::size_t i = 0; i < count; ++i)
    if (std::bit_cast<std::uint32_t>(out[i]) != n.bits[i])
      return "value " + std::to_string(i) + " differs from strtof's";
  return {};
}

// The reader's entry over text in memory, as the others below take it.
std::size_t console_parse(const std::string& text, float* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t count = 0;
  for (;;) {
    const console::read_result r = console::parse_number(p, end, out[count]);
    if (r.failed) break;
    ++count;
    p = r.ptr;
    if (r.at_end) break;
  }
  return count;
}

// A parser of the from_chars kind over the whole text, one number a line.
template <class FromChars>
std::size_t pointer_parse(const std::string& text, float* out, FromChars from_chars) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t count = 0;
  while (p != end) {
    const auto r = from_chars(p, end, out[count]);
    if (r.ec != std::errc()) break;
    ++count;
    p = r.ptr + 1;  // the line end
  }
  return count;
}

std::size_t fast_float_parse(const std::string& text, float* out) {
  return pointer_parse(
      text, out, [](const char* p, const char* end, float& v) { return fast_float::from_chars(p, end, v); });
}

std::size_t from_chars_parse(const std::string& text, float* out) {
  return pointer_parse(text, out,
                       [](const char* p, const char* end, float& v) { return std::from_chars(p, end, v); });
}

std::size_t strtof_parse(const std::string& text, float* out) {
  const char* p = text.c_str();
  std::size_t count = 0;
  for (;;) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) break;
    out[count++] = v;
    p = end;
  }
  return count;
}

using parser = std::size_t (*)(const std::string&, float*);
struct contender {
  const char* name;
  parser parse;
};
constexpr contender contenders[] = {{"console", console_parse},
                                    {"fast_float", fast_float_parse},
                                    {"from_chars", from_chars_parse},
                                    {"strtof", strtof_parse}};
constexpr std::size_t contender_count = std::size(contenders);

// Each parser alone: parse(text, out) an iteration, then a check of what it
// stored.
void alone(benchmark::State& state, std::size_t k, parser parse) {
  const numbers& n = input_numbers(k);
  std::vector<float> out(n.bits.size());
  std::size_t count = 0;
  for (auto _ : state) {
    count = parse(n.text, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (const std::string f = fault(out.data(), count, n); !f.empty()) {
    state.SkipWithError(f.c_str());
    return;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n.bits.size()));
}

// ---- side by side, what the targets are read from ----
//
// Each run above times one parser alone for a fifth of a second, so a moment
// in which the machine runs slower (another tenant, a frequency step) lands on
// one parser and not on the one it is compared with. Here the four take turns
// on every chunk of a few thousand numbers, each run timed apart: the two runs
// of a pair are a few hundred microseconds apart and read the same text from
// the same cache, and the median of the pairs' ratios is what a slow moment
// cannot move. Each parser goes first in turn, and the chunk is read once
// before, so that none pays alone for bringing it into the cache.

constexpr std::size_t numbers_per_chunk = 4096;  // 60 to 150 KB of text: held in the core's cache

std::vector<numbers> chunks_of(const numbers& n) {
  std::vector<numbers> chunks;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n.bits.size(); ++i) {
    if (i % numbers_per_chunk == 0) chunks.emplace_back();
    const std::size_t line_end = n.text.find('\n', at) + 1;
    chunks.back().text.append(n.text, at, line_end - at);
    chunks.back().bits.push_back(n.bits[i]);
    at = line_end;
  }
  return chunks;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 != 0 ? v[h] : (v[h - 1] + v[h]) / 2;
}

void side_by_side(benchmark::State& state, std::size_t k) {
  using clock = std::chrono::steady_clock;
  const std::vector<numbers> chunks = chunks_of(input_numbers(k));
  std::vector<float> out(numbers_per_chunk);
  std::array<std::vector<double>, contender_count> ns_per_number;  // every run's
  std::array<std::vector<double>, contender_count> ratio;          // the console's / each one's, pair by pair
  std::size_t turn = 0;
  for (auto _ : state) {
    for (const numbers& c : chunks) {
      std::uint64_t sum = 0;
      for (const char ch : c.text) sum += static_cast<unsigned char>(ch);
      benchmark::DoNotOptimize(sum);
      std::array<double, contender_count> ns{};
      for (std::size_t i = 0; i < contender_count; ++i, ++turn) {
        const contender& who = contenders[turn % contender_count];
        const auto start = clock::now();
        const std::size_t count = who.parse(c.text, out.data());
        const auto stop = clock::now();
        benchmark::ClobberMemory();
        if (const std::string f = fault(out.data(), count, c); !f.empty()) {
          state.SkipWithError((std::string(who.name) + ": " + f).c_str());
          return;
        }
        ns[turn % contender_count] =
            std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(count);
      }
      ++turn;  // the next chunk starts with the next parser
      for (std::size_t p = 0; p < contender_count; ++p) {
        ns_per_number[p].push_back(ns[p]);
        ratio[p].push_back(ns[0] / ns[p]);
      }
    }
  }
  for (std::size_t p = 0; p < contender_count; ++p) {
    state.counters[std::string(contenders[p].name) + "_ns"] = median(ns_per_number[p]);
    if (p != 0) state.counters[std::string("vs_") + contenders[p].name] = median(ratio[p]);
  }
}

// Eight passes over the million numbers: some two thousand pairs a kind.
constexpr int side_by_side_passes = 8;

// Every kind, each parser alone (named <parser>/<kind>) and side by side
// (side_by_side/<kind>).
[[maybe_unused]] const bool per_number_registered = [] {
  for (std::size_t k = 0; k < kind_count; ++k) {
    for (const contender& c : contenders)
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + kinds[k].name).c_str(), alone, k, c.parse)
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("side_by_side/") + kinds[k].name).c_str(), side_by_side, k)
        ->Iterations(side_by_side_passes)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// ---- per byte ----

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

// Spaces alone, the white space of most long runs, which the reader tests
// with fewer operations than a run of mixed white space.
std::string long_blank() { return std::string(long_size, ' ') + "2\n"; }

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
  static const std::string inputs[] = {long_digits(), long_space(), long_blank(), short_numbers()};
  return inputs[which];
}

enum { digits, space, blank, typed };

void console_reader(benchmark::State& state, int which) {
  const std::string& text = input(which);
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (bool over = false; !over;) {
      float v = 0;
      const console::read_result r = console::parse_number(p, end, v);
      benchmark::DoNotOptimize(v);
      p = r.ptr;
      over = r.failed || r.at_end;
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
BENCHMARK_CAPTURE(console_reader, long_blank, blank);
BENCHMARK_CAPTURE(istream_float, long_blank, blank);
BENCHMARK_CAPTURE(strtof_loop, long_blank, blank);
BENCHMARK_CAPTURE(from_chars_loop, long_blank, blank);
BENCHMARK_CAPTURE(console_reader, short_numbers, typed);
BENCHMARK_CAPTURE(istream_float, short_numbers, typed);
BENCHMARK_CAPTURE(strtof_loop, short_numbers, typed);
BENCHMARK_CAPTURE(from_chars_loop, short_numbers, typed);

}  // namespace
