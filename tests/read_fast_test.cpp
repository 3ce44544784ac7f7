// The conversion's two ways on decimals built directly, each against the C
// library's strtof, which rounds correctly: wherever the fast way claims a
// result it must be strtof's, and on ordinary decimals it must claim nearly
// all of them; where it leaves one, its product must be strtof's float or
// the one below; and the exact way must find strtof's float from either of
// those two. On failure each case prints the decimal and the floats in hex.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "binary32.hpp"
#include "decimal.hpp"
#include "decimal_builder.hpp"
#include "float_digits.hpp"
#include "hex_float.hpp"
#include "to_float.hpp"

namespace {

using console::decimal;

struct tally {
  long cases = 0;
  long decided = 0;
};

// strtof's float for the decimal, and whether it overflows (strtof gives an
// infinity there, the reader the largest float of the sign).
struct expected {
  float value;
  bool overflow;
};
expected strtof_of(const decimal& d) {
  const float f = std::strtof(as_text(d).c_str(), nullptr);
  if (!std::isinf(f)) return {f, false};
  return {std::copysign(std::numeric_limits<float>::max(), f), true};
}

std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// Each way against strtof.
void check(const decimal& d, tally& t) {
  ++t.cases;
  const expected want = strtof_of(d);
  const std::uint32_t magnitude_bits = bits_of(want.value) & ~console::binary32::sign_mask;
  float fast = 0;
  if (d.w != 0 && console::detail::fast_way(d.w, d.exponent, d.dropped, fast)) {
    ++t.decided;
    EXPECT_FALSE(want.overflow) << as_text(d) << ": fast gave " << hex(fast) << " for an overflow";
    EXPECT_EQ(bits_of(fast), magnitude_bits)
        << as_text(d) << ": fast " << hex(fast) << ", strtof " << hex(want.value);
  }
  // The exact way from the magnitude's float and from the one below, where
  // there is one; for an overflow, from the first pattern past the finite
  // ones and from the largest float.
  const std::uint32_t first = want.overflow ? console::binary32::infinity_bits : magnitude_bits;
  for (const std::uint32_t from : {first, first - 1}) {
    if (from > first) continue;  // none below 0
    const console::conversion exact = console::detail::exact_way(d, from);
    EXPECT_EQ(exact.overflow, want.overflow) << as_text(d) << " from " << std::hex << from;
    EXPECT_EQ(bits_of(exact.value), bits_of(want.value))
        << as_text(d) << " from " << std::hex << from << ": exact " << hex(exact.value) << ", strtof "
        << hex(want.value);
  }
}

// The first n digits of x read as a decimal, below x (the rest as sticky) and
// one unit of the last digit above it.
void check_cut(const exact_text& x, std::size_t n, bool negative, tally& t) {
  const std::string head = x.digits.substr(0, n);
  const std::int64_t last = x.decade - static_cast<std::int64_t>(head.size()) + 1;
  const bool rest = x.digits.find_first_not_of('0', head.size()) != std::string::npos;
  check(make_decimal(head, last, rest, negative), t);
  // All nines carry into a 1 with the exponent of the digit above the first.
  std::string up = head;
  std::size_t i = up.size();
  while (i > 0 && up[i - 1] == '9') up[--i] = '0';
  if (i == 0)
    check(make_decimal("1", last + static_cast<std::int64_t>(head.size()), false, negative), t);
  else
    check(make_decimal(up.replace(i - 1, 1, 1, static_cast<char>(up[i - 1] + 1)), last, false, negative), t);
}

// A float's neighbourhood: its own exact digits, the midpoint above it
// exactly, and both cut at every length from 1 to 25 and at some longer ones.
void check_around(std::uint32_t bits, bool negative, tally& t) {
  const auto lo = static_cast<double>(std::bit_cast<float>(bits));
  const double hi = bits == 0x7f7f'ffffu ? 0x1p128 : static_cast<double>(std::bit_cast<float>(bits + 1));
  for (const exact_text& x : {exact_digits(lo), exact_digits(lo + (hi - lo) / 2)}) {
    check(make_decimal(x.digits, x.decade - static_cast<std::int64_t>(x.digits.size()) + 1, false, negative),
          t);
    for (std::size_t n = 1; n <= 25 && n < x.digits.size(); ++n) check_cut(x, n, negative, t);
    for (std::size_t n = 30; n < x.digits.size(); n += 17) check_cut(x, n, negative, t);
  }
}

TEST(fast_path, random_decimals_of_one_to_nineteen_digits) {
  std::mt19937_64 rng(20261222);
  tally t;
  for (int i = 0; i < 100'000 && !HasFailure(); ++i) {
    const int n = 1 + static_cast<int>(rng() % decimal::w_digits);
    // The first digit's decade from far below the subnormals to past the overflow.
    const int decade = -70 + static_cast<int>(rng() % 120);
    check(make_decimal(random_digits(rng, n), decade - n + 1, false, (rng() & 1) != 0), t);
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
    check(make_decimal(random_digits(rng, n), decade - n + 1, rng() % 4 == 0, (rng() & 1) != 0), t);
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
      if (mid.digits.size() > decimal::w_digits) continue;
      ++ties;
      check(make_decimal(mid.digits, mid.decade - static_cast<std::int64_t>(mid.digits.size()) + 1), t);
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
      check(make_decimal(digits, decade - static_cast<std::int64_t>(std::string(digits).size()) + 1), t);
  for (const std::int64_t exponent : {decimal::exponent_limit, -decimal::exponent_limit, std::int64_t{-65},
                                      std::int64_t{-64}, std::int64_t{-84}})
    check(make_decimal("9999999999999999999", exponent, true), t);
}

// ---- the fast way against the exact way, next to float midpoints ----

// Its midpoints need a 128-bit integer, which i386 has not: there the fast
// way's other tests set it against the exact way alone.
#if defined(__SIZEOF_INT128__)

__extension__ using u128 = unsigned __int128;  // wide enough for every midpoint here

u128 pow5(int n) {
  u128 p = 1;
  while (n-- > 0) p *= 5;
  return p;
}

std::string digits_of(u128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

// The decimals of `count` digits times 10^exponent just below and just above
// the midpoints of random floats: the classic trap of rounding to double and
// then to float. Wherever the fast way answers, it must agree with the exact one.
TEST(differential, both_ways_agree_with_strtof_next_to_float_midpoints) {
  std::mt19937_64 rng(20261222);
  for (const int exponent : {-23, -22, 22, 23})
    for (const int count : {15, 16, 17}) {
      // The midpoints whose quotient by 10^exponent has `count` digits.
      const double lo = std::pow(10.0, count - 1 + exponent);
      const double hi =
          std::min(std::pow(10.0, count + exponent), static_cast<double>(std::numeric_limits<float>::max()));
      if (lo >= hi) continue;
      const auto first = std::bit_cast<std::uint32_t>(static_cast<float>(lo));
      const auto last = std::bit_cast<std::uint32_t>(static_cast<float>(hi));
      for (int i = 0; i < 4000; ++i) {
        const std::uint32_t bits = first + static_cast<std::uint32_t>(rng() % (last - first));
        // The midpoint above the float: m * 2^k with m odd.
        const u128 m = 2 * u128{(bits & 0x7f'ffffu) | 0x80'0000u} + 1;
        const int k = static_cast<int>(bits >> 23) - 127 - 24;
        u128 below;  // floor(midpoint / 10^exponent)
        bool exact;
        if (exponent < 0) {  // m * 5^-e * 2^(k-e)
          const u128 x = m * pow5(-exponent);
          const int shift = k - exponent;
          below = shift >= 0 ? x << shift : x >> -shift;
          exact = shift >= 0 || (x & ((u128{1} << -shift) - 1)) == 0;
        } else {  // m * 2^(k-e) / 5^e
          const u128 x = m << (k - exponent);
          below = x / pow5(exponent);
          exact = x % pow5(exponent) == 0;
        }
        for (const u128 w : {exact ? below - 1 : below, below + 1}) {
          const std::string digits = digits_of(w);
          if (static_cast<int>(digits.size()) != count) continue;
          const bool negative = (rng() & 1) != 0;
          const decimal d = make_decimal(digits, exponent, false, negative);
          tally t;
          check(d, t);
          ASSERT_FALSE(HasFailure()) << (negative ? "-" : "") << digits << "e" << exponent;
        }
      }
    }
}

#endif  // __SIZEOF_INT128__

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
        {make_decimal(tenths, -1), even},
        {gap == 2 ? make_decimal(tenths.substr(0, tenths.size() - 1), 0) : make_decimal(tenths + "0", -2),
         even},
        {make_decimal(tenths, -1, true), high},
        {make_decimal(less, -8), low},
        {make_decimal(tenths, -1, false, true), -even},
        {make_decimal(tenths, -1, true, true), -high},
    };
    for (const auto& c : cases) {
      // From the float below the tie and from the one above: the exact way
      // may be handed the one below the nearest.
      for (const float from : {low, high}) {
        const float exact = console::detail::exact_way(c.d, bits_of(from)).value;
        if (from == high && std::fabs(c.value) == low)
          continue;  // above the nearest: not a float it is handed
        EXPECT_EQ(bits_of(exact), bits_of(c.value))
            << as_text(c.d) << " from " << hex(from) << ": exact " << hex(exact) << ", want " << hex(c.value);
      }
      tally t;
      check(c.d, t);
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
    const console::detail::uint128 halves = console::detail::multiply_by_halves(a, b);
    const console::detail::uint128 native = console::detail::multiply(a, b);
    EXPECT_EQ(halves.high, native.high) << std::hex << "0x" << a << " * 0x" << b;
    EXPECT_EQ(halves.low, native.low) << std::hex << "0x" << a << " * 0x" << b;
  }
}

}  // namespace
