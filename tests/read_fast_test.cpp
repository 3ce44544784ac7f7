// The fast conversion against the exact one on decimals built directly:
// wherever the fast way claims a result it must be the exact way's, and on
// ordinary decimals it must claim nearly all of them. On failure each case
// prints the decimal and both floats in hex.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "byte_source.hpp"
#include "decimal.hpp"
#include "hex_float.hpp"
#include "scan.hpp"
#include "text_source.hpp"
#include "to_float.hpp"

namespace {

using console::decimal;

// digits (significant, any length) * 10^exponent, plus a little if sticky.
// Digits beyond max_digits turn into the sticky flag, as the reader does.
decimal make(const std::string& digits, std::int64_t exponent, bool sticky = false, bool negative = false) {
  decimal d;
  d.negative = negative;
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) first = digits.size();
  const std::size_t n = digits.size() - first;
  const std::size_t kept = std::min<std::size_t>(n, decimal::max_digits);
  for (std::size_t i = 0; i < kept; ++i) d.digits[i] = static_cast<std::uint8_t>(digits[first + i] - '0');
  d.count = static_cast<int>(kept);
  d.sticky = sticky || digits.find_first_not_of('0', first + kept) != std::string::npos;
  d.exponent = exponent + static_cast<std::int64_t>(n - kept);
  return d;
}

std::string shown(const decimal& d) {
  std::string s = d.negative ? "-" : "";
  for (int i = 0; i < d.count; ++i) s += static_cast<char>('0' + d.digits[i]);
  return s + (d.sticky ? "(+)" : "") + "e" + std::to_string(d.exponent);
}

struct tally {
  long cases = 0;
  long decided = 0;
};

// The fast way agrees with the exact way wherever it decides, and never
// decides what overflows.
void check(const decimal& d, tally& t) {
  ++t.cases;
  float fast = 0;
  if (!console::detail::to_float_fast(d, fast)) return;
  ++t.decided;
  const console::conversion exact = console::detail::to_float_exact(d);
  EXPECT_FALSE(exact.overflow) << shown(d) << ": fast gave " << hex(fast) << " for an overflow";
  EXPECT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(exact.value))
      << shown(d) << ": fast " << hex(fast) << ", exact " << hex(exact.value);
}

std::string random_digits(std::mt19937_64& rng, int n) {
  std::string s(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(s.size()) < n) s += static_cast<char>('0' + rng() % 10);
  return s;
}

// The exact decimal digits of a double (every midpoint between two floats is
// one: 25 significant bits) and the decade of the first digit.
struct exact_text {
  std::string digits;
  int decade;
};

exact_text exact_digits(double v) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.130e", v);  // beyond the 113 digits a midpoint can have
  const std::string s(buf);
  const std::size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, std::stoi(s.substr(e + 1))};
}

// The first n digits of x read as a decimal, below x (the rest as sticky) and
// one unit of the last digit above it.
void check_cut(const exact_text& x, std::size_t n, bool negative, tally& t) {
  const std::string head = x.digits.substr(0, n);
  const std::int64_t last = x.decade - static_cast<std::int64_t>(head.size()) + 1;
  const bool rest = x.digits.find_first_not_of('0', head.size()) != std::string::npos;
  check(make(head, last, rest, negative), t);
  // All nines carry into a 1 with the exponent of the digit above the first.
  std::string up = head;
  std::size_t i = up.size();
  while (i > 0 && up[i - 1] == '9') up[--i] = '0';
  if (i == 0)
    check(make("1", last + static_cast<std::int64_t>(head.size()), false, negative), t);
  else
    check(make(up.replace(i - 1, 1, 1, static_cast<char>(up[i - 1] + 1)), last, false, negative), t);
}

// A float's neighbourhood: its own exact digits, the midpoint above it
// exactly, and both cut at every length from 1 to 25 and at some longer ones.
void check_around(std::uint32_t bits, bool negative, tally& t) {
  const auto lo = static_cast<double>(std::bit_cast<float>(bits));
  const double hi = bits == 0x7f7f'ffffu ? 0x1p128 : static_cast<double>(std::bit_cast<float>(bits + 1));
  for (const exact_text& x : {exact_digits(lo), exact_digits(lo + (hi - lo) / 2)}) {
    check(make(x.digits, x.decade - static_cast<std::int64_t>(x.digits.size()) + 1, false, negative), t);
    for (std::size_t n = 1; n <= 25 && n < x.digits.size(); ++n) check_cut(x, n, negative, t);
    for (std::size_t n = 30; n < x.digits.size(); n += 17) check_cut(x, n, negative, t);
  }
}

TEST(fast_path, random_decimals_of_one_to_nineteen_digits) {
  std::mt19937_64 rng(20261222);
  tally t;
  for (int i = 0; i < 100'000 && !HasFailure(); ++i) {
    const int n = 1 + static_cast<int>(rng() % decimal::significand_digits);
    // The first digit's decade from far below the subnormals to past the overflow.
    const int decade = -70 + static_cast<int>(rng() % 120);
    check(make(random_digits(rng, n), decade - n + 1, false, (rng() & 1) != 0), t);
  }
  // One pattern in 2^38 or fewer of the product leaves the fast way unsure;
  // the rest that it leaves are the overflows.
  EXPECT_GT(t.decided, t.cases * 8 / 10) << t.decided << " of " << t.cases;
}

TEST(fast_path, random_decimals_longer_than_nineteen_digits) {
  std::mt19937_64 rng(7);
  tally t;
  for (int i = 0; i < 30'000 && !HasFailure(); ++i) {
    const int n = 20 + static_cast<int>(rng() % 100);
    const int decade = -50 + static_cast<int>(rng() % 90);
    check(make(random_digits(rng, n), decade - n + 1, rng() % 4 == 0, (rng() & 1) != 0), t);
  }
  EXPECT_GT(t.decided, t.cases * 9 / 10) << t.decided << " of " << t.cases;
}

// Both sides of the midpoints and of the floats themselves, in every binade
// from the subnormals to the largest float.
TEST(fast_path, beside_floats_and_midpoints_in_every_binade) {
  std::mt19937_64 rng(11);
  tally t;
  constexpr int per_binade = 16;
  for (std::uint32_t field = 0; field < 255 && !HasFailure(); ++field) {
    const std::uint32_t base = field << 23;
    for (const std::uint32_t f : {0u, 1u, 2u, 0x7f'fffeu, 0x7f'ffffu}) check_around(base | f, false, t);
    for (int i = 0; i < per_binade; ++i)
      check_around(base | static_cast<std::uint32_t>(rng() % (1u << 23)), (rng() & 1) != 0, t);
  }
  // The subnormals of every bit length.
  for (int width = 1; width <= 23; ++width)
    for (int i = 0; i < per_binade; ++i)
      check_around((1u << (width - 1)) | static_cast<std::uint32_t>(rng() % (1u << (width - 1))), false, t);
}

// Midpoints that are short decimals: they lie exactly on a tie with at most
// 19 digits, where the product is exact (integers, 10^0 to 10^27) or not
// (a fraction of a power of five below 1).
TEST(fast_path, ties_of_nineteen_digits_or_fewer) {
  std::mt19937_64 rng(13);
  tally t;
  long ties = 0;
  for (int binade = 7; binade < 64 && !HasFailure(); ++binade)
    for (int i = 0; i < 1000; ++i) {
      const float lo = std::ldexp(static_cast<float>((1u << 23) | (rng() % (1u << 23))), binade - 23);
      const float hi = std::nextafter(lo, std::numeric_limits<float>::infinity());
      const exact_text mid = exact_digits(static_cast<double>(lo) + (static_cast<double>(hi) - lo) / 2);
      if (mid.digits.size() > decimal::significand_digits) continue;
      ++ties;
      check(make(mid.digits, mid.decade - static_cast<std::int64_t>(mid.digits.size()) + 1), t);
    }
  EXPECT_GT(ties, 25'000);
  EXPECT_GT(t.decided, t.cases / 2) << t.decided << " of " << t.cases;
}

// The ends of the range: the overflow threshold FLT_MAX + ulp/2, the
// smallest subnormal and half of it, the smallest normal.
TEST(fast_path, range_ends) {
  tally t;
  for (const std::uint32_t bits : {0x7f7f'fffeu, 0x7f7f'ffffu, 0u, 1u, 2u, 0x7f'ffffu, 0x80'0000u})
    for (const bool negative : {false, true}) check_around(bits, negative, t);
  for (int decade = 30; decade <= 45; ++decade)
    for (const char* digits : {"1", "34028235677973366163", "3402823567797336616", "9999999999999999999"})
      check(make(digits, decade - static_cast<std::int64_t>(std::string(digits).size()) + 1), t);
  for (const std::int64_t exponent : {decimal::exponent_limit, -decimal::exponent_limit, std::int64_t{-65},
                                      std::int64_t{-64}, std::int64_t{-84}})
    check(make("9999999999999999999", exponent, true), t);
}

// The exact way on the ties where floats lie 1 and 2 apart, [2^23, 2^25):
// there the midpoint's scale 2^(k - 1) turns from lifting the decimal (k = 0)
// to lifting the midpoint (k = 1). Each tie, written with one digit after
// the point, and with none or two, goes to the even float; a far digit above it or a
// little less than it decides for one side.
TEST(exact_way, ties_between_floats_one_and_two_apart) {
  for (const std::uint32_t below : {8'388'608u, 8'388'609u, 8'388'625u, 16'777'214u, 16'777'215u, 16'777'216u,
                                    16'777'218u, 25'165'826u, 33'554'428u, 33'554'430u}) {
    const std::uint32_t gap = below < (1u << 24) ? 1 : 2;
    const auto low = static_cast<float>(below);
    const auto high = static_cast<float>(below + gap);
    const float even = (below / gap) % 2 == 0 ? low : high;
    // The tie, below + gap / 2, in tenths.
    const std::string tenths =
        std::to_string(gap == 1 ? 10 * std::uint64_t{below} + 5 : 10 * (std::uint64_t{below} + 1));
    const std::string less = std::to_string(std::stoull(tenths) - 1) + "9999999";  // 10^-8 below the tie
    const struct {
      decimal d;
      float value;
    } cases[] = {
        {make(tenths, -1), even},
        {gap == 2 ? make(tenths.substr(0, tenths.size() - 1), 0) : make(tenths + "0", -2), even},
        {make(tenths, -1, true), high},
        {make(less, -8), low},
        {make(tenths, -1, false, true), -even},
        {make(tenths, -1, true, true), -high},
    };
    for (const auto& c : cases) {
      const float exact = console::detail::to_float_exact(c.d).value;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(exact), std::bit_cast<std::uint32_t>(c.value))
          << shown(c.d) << ": exact " << hex(exact) << ", want " << hex(c.value);
    }
  }
}

// The product by 32-bit halves, which builds without a 128-bit integer use,
// and the native one: against products worked out by hand where the middle
// sum of the halves carries once, twice or not at all, and against each other
// on random operands.
TEST(product, by_halves_carries_the_middle_sum) {
  constexpr std::uint64_t all = ~std::uint64_t{0};
  const struct {
    std::uint64_t a, b, high, low;
  } cases[] = {
      {all, all, 0xffff'ffff'ffff'fffe, 1},                        // (2^64 - 1)^2
      {all, 0x1'ffff'ffff, 0x1'ffff'fffe, 0xffff'fffe'0000'0001},  // (2^64 - 1)(2^33 - 1)
      // (2^63 + 2^32 - 1)(2^64 - 1)
      {0x8000'0000'ffff'ffff, all, 0x8000'0000'ffff'fffe, 0x7fff'ffff'0000'0001},
      {0x1'ffff'ffff, 0x1'ffff'ffff, 3, 0xffff'fffc'0000'0001},  // (2^33 - 1)^2: carries 2
      {0xffff'ffff, 0xffff'ffff, 0, 0xffff'fffe'0000'0001},      // (2^32 - 1)^2: no carry
  };
  for (const auto& c : cases) {
    for (const auto& [name, p] : {std::pair{"by halves", console::detail::multiply_by_halves(c.a, c.b)},
                                  std::pair{"native", console::detail::multiply(c.a, c.b)}}) {
      EXPECT_EQ(p.high, c.high) << name << std::hex << ": 0x" << c.a << " * 0x" << c.b;
      EXPECT_EQ(p.low, c.low) << name << std::hex << ": 0x" << c.a << " * 0x" << c.b;
    }
  }
  std::mt19937_64 rng(19);
  for (int i = 0; i < 100'000 && !HasFailure(); ++i) {
    // Some with a half all ones, where the carries gather.
    const std::uint64_t a = rng() | (i % 3 == 0 ? 0xffff'ffff : 0);
    const std::uint64_t b = rng() | (i % 5 == 0 ? all << 32 : 0);
    const console::detail::product halves = console::detail::multiply_by_halves(a, b);
    const console::detail::product native = console::detail::multiply(a, b);
    EXPECT_EQ(halves.high, native.high) << std::hex << "0x" << a << " * 0x" << b;
    EXPECT_EQ(halves.low, native.low) << std::hex << "0x" << a << " * 0x" << b;
  }
}

}  // namespace

// ---- numbers read in place from held bytes ----

// A number with a line end after it is read in place from a text source, and
// must come out as the byte-by-byte reading gives it.
void expect_same_reading(const std::string& number) {
  const std::string text = number + '\n';
  console::text_source held(text);
  byte_source bytes(text);
  console::input_state a;
  console::input_state b;
  float x = -1;
  float y = -1;
  console::scan_number(held, a, x);
  console::scan_number(bytes, b, y);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y))
      << '"' << number.substr(0, 80) << "\" in place " << hex(x) << ", byte by byte " << hex(y);
  EXPECT_EQ(a.failed, b.failed) << number.substr(0, 80);
  EXPECT_EQ(held.consumed(), bytes.consumed()) << number.substr(0, 80);
}

std::string written(const exact_text& x, std::size_t n) {
  const std::string head = x.digits.substr(0, n);
  return head.substr(0, 1) + "." + head.substr(1) + "e" + std::to_string(x.decade);
}

// Floats in their nine-digit form and the midpoints beside them cut after
// 19 + 8k digits (where a digit after the first nineteen falls in a word
// taken at once) or not cut, in every binade.
TEST(read_in_place, agrees_with_byte_by_byte_beside_floats_and_midpoints) {
  std::mt19937_64 rng(17);
  for (std::uint32_t field = 0; field < 255 && !HasFailure(); ++field)
    for (int i = 0; i < 24; ++i) {
      const std::uint32_t bits = (field << 23) | static_cast<std::uint32_t>(rng() % (1u << 23));
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::bit_cast<float>(bits)));
      expect_same_reading(buf);
      const auto lo = static_cast<double>(std::bit_cast<float>(bits));
      const double hi = bits == 0x7f7f'ffffu ? 0x1p128 : static_cast<double>(std::bit_cast<float>(bits + 1));
      const exact_text mid = exact_digits(lo + (hi - lo) / 2);
      expect_same_reading(written(mid, mid.digits.size()));
      for (std::size_t n = decimal::significand_digits; n < mid.digits.size(); n += 8)
        expect_same_reading(written(mid, n + 1 + rng() % 8));
    }
}

// Numbers longer than nineteen digits, leading zeros or not, with the point
// at every place and an exponent or none: the in-place reader gathers the
// first nineteen and takes the others apart, on either side of the point.
TEST(read_in_place, long_numbers_with_the_point_at_every_place) {
  std::mt19937_64 rng(29);
  for (int n = 18; n <= 44 && !HasFailure(); n += 2)
    for (const int zeros : {0, 1, 21}) {
      std::string digits = std::string(static_cast<std::size_t>(zeros), '0') + random_digits(rng, n);
      // Trailing zeros: for the shorter ones no digit dropped is other than 0.
      if (rng() % 2 == 0) digits.replace(digits.size() - 8, 8, "00000000");
      std::string exponent;
      if (rng() % 2 == 0) exponent.append("e").append(std::to_string(static_cast<int>(rng() % 60) - 40));
      expect_same_reading(digits + exponent);
      for (std::size_t point = 0; point <= digits.size(); ++point)
        expect_same_reading(digits.substr(0, point) + "." + digits.substr(point) + exponent);
    }
}

// Signs, of the number and of its exponent, where they belong and where they
// do not: the reader in place looks for digits first and for a sign only
// where there are none, and must take what the byte-by-byte reading takes.
TEST(read_in_place, signs_before_the_digits_and_nowhere_else) {
  for (const char* number :
       {"+5",           "-5",     "+-5",   "-+5",   "--5",     "++5",    "+",      "-",     "-.5",
        "+.5",          "-.",     "+0",    "-0",    "-0.0e+0", "5-3",    "5+3",    "-5-3",  "5.-3",
        "5.5+3",        "1e+5",   "1e-5",  "1e5",   "1e+-5",   "1e-+5",  "1e--5",  "1e+",   "1e-",
        "1e",           "1e5-3",  "1e1-3", "1e1+3", "2e-1-3",  "-1e+38", "+1e-45", "1e+05", "-1e-0000005",
        "1e+123456789", "-9e-50", "5e+.",  "-7E-3", "+7E+3"})
    expect_same_reading(number);
}

// A non-zero digit far behind a tie, alone in a run of zeros, at every offset
// against the eight-byte words and the blocks of the scan.
TEST(read_in_place, a_lone_far_digit_lifts_a_tie) {
  const std::string tie = "1.000000059604644775390625";  // 1 + 2^-24
  const float up = std::nextafter(1.f, 2.f);
  for (std::size_t zeros = 0; zeros < 700 && !HasFailure(); zeros += 13)
    for (const std::size_t after : {std::size_t{0}, std::size_t{5}, std::size_t{300}}) {
      const std::string number = tie + std::string(zeros, '0') + "1" + std::string(after, '0');
      expect_same_reading(number);
      const std::string text = number + '\n';
      console::text_source in(text);
      console::input_state state;
      float v = 0;
      console::scan_number(in, state, v);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(up))
          << zeros << " zeros, " << hex(v);
    }
}
