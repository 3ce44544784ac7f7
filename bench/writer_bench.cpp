// The writer beside the standard library's, in nanoseconds per number over
// three fixed spreads of values: the kind the calculators print, every binade
// of the float range evenly stepped, and a million random floats. Each contender gives the same text: six
// significant digits, three exponent digits, nan without a sign.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "write.hpp"

namespace {

constexpr int three_digits = 3;
constexpr std::size_t spread_size = 4096;

// Results like the calculators': powers, areas, volumes, fractions.
std::vector<float> typical_values() {
  std::vector<float> v;
  std::uint32_t x = 12345;  // a fixed linear congruential sequence
  const auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  while (v.size() < spread_size) {
    const auto r = static_cast<float>(next() % 1000) / 10;  // 0.0 .. 99.9
    const auto h = static_cast<float>(next() % 100 + 1);
    v.push_back(static_cast<float>(6.28 * r * r + 6.28 * r * h));
    v.push_back(static_cast<float>(3.14 * r * r) * h);
    v.push_back(static_cast<float>(1u << (next() % 31)));
    v.push_back(1.f / h);
  }
  return v;
}

// Evenly stepped bit patterns over all finite floats of both signs.
std::vector<float> all_binades() {
  std::vector<float> v;
  constexpr std::uint32_t finite_end = 0x7f80'0000;
  for (std::uint32_t i = 0; v.size() < spread_size; ++i) {
    const auto bits = static_cast<std::uint32_t>(std::uint64_t{i} * finite_end / (spread_size / 2));
    v.push_back(std::bit_cast<float>(bits));
    v.push_back(-std::bit_cast<float>(bits));
  }
  return v;
}

// Random bit patterns of finite floats, both signs. The evenly stepped ones
// above have their 12 low bits zero, which makes their digits short, and a
// spread of 4096 values timed over and over is one that the branch predictor
// learns by heart (random floats took 26 ns a number in one, 56 ns in this):
// this one is too long to learn.
constexpr std::size_t random_spread_size = 1 << 20;

std::vector<float> random_floats() {
  std::vector<float> v;
  std::mt19937 rng(20261225);
  while (v.size() < random_spread_size) {
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f)) v.push_back(f);
  }
  return v;
}

const std::vector<float>& values(int which) {
  static const std::vector<float> spreads[] = {typical_values(), all_binades(), random_floats()};
  return spreads[which];
}

enum { typical, binades, random };

// The C library writes at least two exponent digits and a signed nan.
std::size_t fix_up(char* s, std::size_t n) {
  if (n >= 4 && s[0] == '-' && s[1] == 'n') {
    std::memmove(s, s + 1, n - 1);
    return n - 1;
  }
  if (const char* e = static_cast<const char*>(std::memchr(s, 'e', n)); e != nullptr && s + n - e == 4) {
    char* d = s + (e - s) + 2;
    std::memmove(d + 1, d, 2);
    *d = '0';
    return n + 1;
  }
  return n;
}

std::string_view with_to_chars(float f, char (&buf)[32]) {
  constexpr int precision = 6;
  const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, precision);
  return {buf, fix_up(buf, static_cast<std::size_t>(r.ptr - buf))};
}

std::string_view with_snprintf(float f, char (&buf)[32]) {
  const int n = std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return {buf, fix_up(buf, static_cast<std::size_t>(n))};
}

// A contender that wrote other text would be timed doing other work.
bool all_agree(int which) {
  for (const float f : values(which)) {
    char a[32];
    char b[32];
    const console::number_text t = console::format_number(f, three_digits);
    if (t.view() != with_to_chars(f, a) || t.view() != with_snprintf(f, b)) return false;
  }
  return true;
}

void format_number(benchmark::State& state, int which) {
  if (!all_agree(which)) state.SkipWithError("the writers disagree on this spread");
  const std::vector<float>& v = values(which);
  for (auto _ : state)
    for (const float f : v) {
      const console::number_text t = console::format_number(f, three_digits);
      benchmark::DoNotOptimize(t);
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

void to_chars_fixed_up(benchmark::State& state, int which) {
  const std::vector<float>& v = values(which);
  for (auto _ : state)
    for (const float f : v) {
      char buf[32];
      benchmark::DoNotOptimize(with_to_chars(f, buf));
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

void snprintf_fixed_up(benchmark::State& state, int which) {
  const std::vector<float>& v = values(which);
  for (auto _ : state)
    for (const float f : v) {
      char buf[32];
      benchmark::DoNotOptimize(with_snprintf(f, buf));
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

BENCHMARK_CAPTURE(format_number, typical, typical);
BENCHMARK_CAPTURE(to_chars_fixed_up, typical, typical);
BENCHMARK_CAPTURE(snprintf_fixed_up, typical, typical);
BENCHMARK_CAPTURE(format_number, all_binades, binades);
BENCHMARK_CAPTURE(to_chars_fixed_up, all_binades, binades);
BENCHMARK_CAPTURE(snprintf_fixed_up, all_binades, binades);
BENCHMARK_CAPTURE(format_number, random_floats, random);
BENCHMARK_CAPTURE(to_chars_fixed_up, random_floats, random);
BENCHMARK_CAPTURE(snprintf_fixed_up, random_floats, random);

}  // namespace
