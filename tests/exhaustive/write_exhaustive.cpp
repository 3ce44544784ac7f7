// Every one of the 2^32 bit patterns written with both exponent widths, against
// text made another way: the six digits the C library's printf rounds to, put
// into fixed or scientific form by the writing rules, step by step.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "binary32.hpp"
#include "exhaustive.hpp"
#include "hex_float.hpp"
#include "write.hpp"

namespace {

using console::binary32::infinity_bits;  // the first pattern of the infinities and NaNs
using console::binary32::sign_mask;
constexpr int significant = 6;
// Fixed notation for decimal exponents in [-4, 6).
constexpr int fixed_min_exponent = -4;
constexpr int fixed_end_exponent = 6;

// printf's "%.5e" of a non-negative finite value: d.ddddde+XX.
struct six_digits {
  char digits[significant];
  int exponent;
  bool operator==(const six_digits& o) const {
    return exponent == o.exponent && std::memcmp(digits, o.digits, significant) == 0;
  }
};

six_digits printf_digits(std::uint32_t bits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5e", static_cast<double>(std::bit_cast<float>(bits)));
  six_digits d{};
  d.digits[0] = buf[0];
  std::memcpy(d.digits + 1, buf + 2, significant - 1);
  d.exponent = std::atoi(buf + 2 + significant);  // after "d.ddddde"
  return d;
}

// The rules applied in the order they are stated: place the point among the six
// digits (fixed) or after the first (scientific), then drop the fraction's
// trailing zeros and a bare point, then pad the exponent.
std::string form(const six_digits& d, int exponent_width) {
  const std::string six(d.digits, significant);
  const bool fixed = d.exponent >= fixed_min_exponent && d.exponent < fixed_end_exponent;
  const int integer_digits = fixed ? d.exponent + 1 : 1;
  std::string text;
  if (integer_digits > 0)
    text = six.substr(0, integer_digits) + '.' + six.substr(integer_digits);
  else
    text = "0." + std::string(-integer_digits, '0') + six;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (fixed) return text;
  std::string magnitude = std::to_string(std::abs(d.exponent));
  if (magnitude.size() < static_cast<std::size_t>(exponent_width))
    magnitude.insert(0, exponent_width - magnitude.size(), '0');
  return text + 'e' + (d.exponent < 0 ? '-' : '+') + magnitude;
}

struct expected {
  std::string text[2][2];  // [negative][width is 2]
};

expected expected_for(const six_digits& d) {
  expected e;
  for (int two = 0; two < 2; ++two) {
    e.text[0][two] = form(d, two == 1 ? 2 : 3);
    e.text[1][two] = '-' + e.text[0][two];
  }
  return e;
}

void check(std::uint32_t bits, const expected& want, exhaustive::failures& faults) {
  for (int negative = 0; negative < 2; ++negative) {
    const auto f = std::bit_cast<float>(bits | (negative == 1 ? sign_mask : 0));
    for (int two = 0; two < 2; ++two) {
      const int width = two == 1 ? 2 : 3;
      const std::string& w = want.text[negative][two];
      const console::number_text got = console::format_number(f, width);
      if (got.view() != w)
        faults.add(hex(f) + " width " + std::to_string(width) + ": wrote \"" + std::string(got.view()) +
                   "\", want \"" + w + '"');
    }
  }
}

void report(const exhaustive::failures& faults) {
  for (const std::string& f : faults.list()) ADD_FAILURE() << f;
  EXPECT_EQ(faults.count(), 0u) << "patterns written wrong (the first few are listed)";
}

// Rounding to six digits is monotonic and positive bit patterns are ordered as
// their values, so the patterns that printf gives the same digits form one
// unbroken run: two probes that agree vouch for every pattern between them.
// That spares printf for most patterns (a run is 8 to 170 patterns long
// outside the subnormals), while the writer still writes every one of them.
void check_finite(std::uint32_t first, std::uint32_t last, exhaustive::failures& faults) {
  std::int64_t run = 1;  // neighbouring runs differ in length by about one pattern
  for (std::int64_t b = first; b < last && !faults.enough();) {
    const six_digits d = printf_digits(static_cast<std::uint32_t>(b));
    std::int64_t lo = b;     // the last pattern known to share d
    std::int64_t hi = last;  // the first known not to, or the end
    bool hi_known = false;
    const auto probe = [&](std::int64_t p) {
      if (p <= lo || p >= hi) return;
      if (printf_digits(static_cast<std::uint32_t>(p)) == d) {
        lo = p;
      } else {
        hi = p;
        hi_known = true;
      }
    };
    for (const std::int64_t guess : {b + run - 1, b + run, b + run + 1, b + run - 2}) probe(guess);
    for (std::int64_t step = 1; !hi_known && lo + step < last; step *= 2) probe(lo + step);
    while (hi - lo > 1) probe(lo + (hi - lo) / 2);
    const expected want = expected_for(d);
    for (std::int64_t p = b; p < hi; ++p) check(static_cast<std::uint32_t>(p), want, faults);
    run = hi - b;
    b = hi;
  }
}

TEST(write_every_pattern, both_widths_agree_with_printf_digits) {
  exhaustive::failures faults;
  // 2^16 patterns take about a millisecond: small enough to balance the threads.
  constexpr std::uint64_t chunk = 1 << 16;
  static_assert(infinity_bits % chunk == 0, "a chunk must not mix finite values with the others");
  exhaustive::for_each_chunk(0, infinity_bits, chunk, faults, [&](std::uint64_t first, std::uint64_t last) {
    check_finite(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), faults);
  });
  report(faults);
}

TEST(write_every_pattern, infinities_and_every_nan) {
  exhaustive::failures faults;
  expected nan;
  for (auto& sign : nan.text)
    for (auto& t : sign) t = "nan";  // never with a sign
  expected inf;
  for (int two = 0; two < 2; ++two) {
    inf.text[0][two] = "inf";
    inf.text[1][two] = "-inf";
  }
  for (std::uint64_t bits = infinity_bits; bits < sign_mask; ++bits)
    check(static_cast<std::uint32_t>(bits), bits == infinity_bits ? inf : nan, faults);
  report(faults);
}

}  // namespace
