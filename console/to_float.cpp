#include "to_float.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "bignum.hpp"

namespace console {
namespace {

using binary32::fraction_bits;
using binary32::highest_bit_exponent;
using binary32::infinity_bits;
using binary32::lowest_bit_exponent;
using binary32::max_finite_bits;
using binary32::significand_bits;
using detail::bignum;
using detail::exact_q_max;
using detail::floor_log2_pow5;
using detail::lowest_rounding_exponent;
using detail::pow5_leading_bits;
using detail::powers_of_ten;
using detail::q_max;
using detail::q_min;

// 10^39 exceeds the overflow threshold (FLT_MAX + half an ulp, about 3.4e38);
// 10^-46 lies below half the smallest subnormal (2^-150, about 7.0e-46).
constexpr int overflow_decade = 39;
constexpr int underflow_decade = -47;

float from_bits(std::uint32_t bits, bool negative) {
  return std::bit_cast<float>(bits | (negative ? binary32::sign_mask : 0u));
}

// ---- the table of the fast way's product, and its checks ----
// Made and checked while compiling, in bignums: an overflow stops the build.

constexpr bignum power_of_two(int n) {
  bignum p(1);
  p.shift_left(n);
  return p;
}

constexpr bignum pow5(int n) {
  bignum p(1);
  for (int i = 0; i < n; ++i) p.multiply(5);
  return p;
}

constexpr bignum pow10(int n) {
  bignum p(1);
  p.multiply_pow10(n);
  return p;
}

// The 64 bits of v from bit `low` up.
constexpr std::uint64_t bits_from(bignum v, int low) {
  v.shift_right(low);
  return v.low64();
}

// For q < 0: floor(2^(63 + b) / 5^-q) with b the bit length of 5^-q (so that
// g = -b), found as floor(2^reciprocal_bits / 5^-q), one division by 5 at a
// time (floors of floors by integers are exact), shifted down; 2^(63 + 149)
// for 5^64 lies well inside.
constexpr int reciprocal_bits = 300;
static_assert(reciprocal_bits < bignum::max_bits);
}  // namespace

constexpr std::array<std::uint64_t, q_max - q_min + 1> detail::pow5_leading_bits = [] {
  std::array<std::uint64_t, q_max - q_min + 1> t{};
  for (int q = q_min; q <= q_max; ++q) {
    std::uint64_t v = 0;
    if (q >= 0) {
      const bignum p = pow5(q);
      const int b = p.bit_length();
      v = b >= 64 ? bits_from(p, b - 64) : p.low64() << (64 - b);
    } else {
      bignum r = power_of_two(reciprocal_bits);
      for (int i = 0; i < -q; ++i) r.divide(5);
      v = bits_from(r, reciprocal_bits - 63 - pow5(-q).bit_length());
    }
    t.at(static_cast<std::size_t>(q - q_min)) = v;
  }
  return t;
}();

namespace {

// Each entry checked another way than the one that made it, by
// multiplication alone: T lies in [2^63, 2^64), T <= 5^q * 2^(63 - g) <
// T + 1 (both sides scaled to integers), equality exactly where exact_q_max
// says, and floor_log2_pow5 gives g.
constexpr bool pow5_leading_bits_hold() {
  for (int q = q_min; q <= q_max; ++q) {
    const std::uint64_t t = pow5_leading_bits.at(static_cast<std::size_t>(q - q_min));
    if ((t >> 63) == 0 || t == ~std::uint64_t{0}) return false;
    const int g = q >= 0 ? pow5(q).bit_length() - 1 : -pow5(-q).bit_length();
    if (floor_log2_pow5(q) != g) return false;
    // q >= 0: T * 2^(g - 63) against 5^q; q < 0: T * 5^-q against 2^(63 - g).
    const auto scaled = [&](std::uint64_t v) {
      bignum n(v);
      if (q < 0)
        for (int i = 0; i < -q; ++i) n.multiply(5);
      else if (g > 63)
        n.shift_left(g - 63);
      return n;
    };
    bignum exact = q < 0 ? power_of_two(63 - g) : pow5(q);
    if (q >= 0 && g < 63) exact.shift_left(63 - g);
    const int low = compare(scaled(t), exact);
    if (low > 0 || compare(exact, scaled(t + 1)) >= 0) return false;
    if ((low == 0) != (q >= 0 && q <= exact_q_max)) return false;
  }
  return true;
}
static_assert(pow5_leading_bits_hold());
// No T is 2^64 - 2 or more: for w = 1, whose dropped digits widen the
// stretch that round_product tests to 2^63 + 1, the high word T / 2 plus
// that width does not wrap.
static_assert(std::all_of(pow5_leading_bits.begin(), pow5_leading_bits.end(),
                          [](std::uint64_t t) { return t < ~std::uint64_t{1}; }));

// The bounds beside q_min and q_max: 2^150 <= 10^46 and 10^39 >= 2^128.
static_assert(compare(power_of_two(-lowest_rounding_exponent), pow10(-(decimal::w_digits + q_min - 1))) <= 0);
static_assert(compare(pow10(q_max + 1), power_of_two(highest_bit_exponent + 1)) >= 0);
// The bounds beside overflow_decade and underflow_decade: 10^39 >= 2^128,
// above FLT_MAX + half an ulp, and 10^-46 <= 2^-150.
static_assert(compare(pow10(overflow_decade), power_of_two(highest_bit_exponent + 1)) >= 0);
static_assert(compare(power_of_two(-lowest_rounding_exponent), pow10(-(underflow_decade + 1))) <= 0);

// The decade of every value from 2^significand_bits - 1 on: 10^7 <= 2^24 - 1.
constexpr int lifted_decade = 7;
static_assert(compare(pow10(lifted_decade), bignum((std::uint64_t{1} << significand_bits) - 1)) <= 0 &&
              compare(pow10(lifted_decade + 1), power_of_two(significand_bits)) > 0);

}  // namespace

namespace detail {

static_assert(underflow_decade + 1 - (decimal::w_digits - 1) >= q_min && overflow_decade - 1 <= q_max);

// The exact way's operands fit a bignum. It takes at most most_digits digits
// (the kept ones and the sticky one), the first in a decade from
// underflow_decade + 1 to overflow_decade - 1, so the exponent e of the last
// is at least -most_fraction_decades, and, for the float m * 2^k it starts
// from:
// - the digits, below 10^most_digits, times 10^e for e >= 0 stay below
//   10^overflow_decade; either is lifted by 2^(1 - k) for k < 1, at most
//   2^(1 - lowest_bit_exponent);
// - the midpoint 2m + 1, below 2^(significand_bits + 1), is times 10^-e
//   for e < 0. It is lifted by 2^(k - 1) only for k >= 1, and then the float
//   is at least 2^significand_bits, so the value is at least that less half
//   an ulp, in lifted_decade or above, and -e at most most_digits - 1 -
//   lifted_decade; the lifted midpoint is below 2^(highest_bit_exponent + 1).
constexpr int most_digits = decimal::max_digits + 1;
constexpr int most_fraction_decades = most_digits - 1 - (underflow_decade + 1);
static_assert(bignum::pow10_bit_length(most_digits) + (1 - lowest_bit_exponent) <= bignum::max_bits);
static_assert(bignum::pow10_bit_length(overflow_decade) + (1 - lowest_bit_exponent) <= bignum::max_bits);
static_assert(significand_bits + 1 + bignum::pow10_bit_length(most_fraction_decades) <= bignum::max_bits);
static_assert(highest_bit_exponent + 1 + bignum::pow10_bit_length(most_digits - 1 - lifted_decade) <=
              bignum::max_bits);

// decimal::max_digits: the midpoints with the most significant digits are
// (2m + 1) * 2^-150 with 2m + 1 < 2^25, odd, so without a trailing zero:
// their digits are those of (2m + 1) * 5^150, at most as many as
// (2^25 - 1) * 5^150 has. Every other midpoint has fewer: a smaller power of
// five, or an integer below 2^129.
static_assert([] {
  bignum longest((std::uint64_t{1} << (significand_bits + 1)) - 1);
  for (int i = 0; i < -lowest_rounding_exponent; ++i) longest.multiply(5);
  return compare(pow10(decimal::max_digits - 1), longest) <= 0 &&
         compare(longest, pow10(decimal::max_digits)) < 0;
}());

// decimal::exponent_limit: for any input shorter than half the limit (5 *
// 10^17 characters), the digits' exponent lies within half the limit of 0,
// so an exponent part saturated at the limit, added to it and moved back by
// the digits' count,
// still lies beyond the decades that decide, with any number of digits.
static_assert(decimal::exponent_limit / 2 - most_digits > overflow_decade &&
              -(decimal::exponent_limit / 2) + most_digits < underflow_decade);

// The digits after w's go into the bignum nine at a time, value * 10^c +
// (the c digits): one pass over its limbs for nine digits instead of nine
// passes, which halves the time of scripts/prove-reader, all midpoints and
// their neighbours of up to 113 digits and more (one binade, 41 s of one
// core's time against 21). A factor and an addend that fit a limb never
// overflow multiply's 64-bit step, and each step's value is the one digit
// by digit would reach, so the bounds above hold for every step.

conversion exact_way(const decimal& d, std::uint32_t first_bits) {
  const bool negative = d.sign != 0;
  // The sticky flag becomes one more digit, a 1: it sits below every digit a
  // midpoint can have, so it moves the value off a tie without reaching the
  // next one. The bounds below count from the first digit, which is not
  // zero.
  const int kept = d.count();
  const int count = kept + (d.sticky ? 1 : 0);
  if (count == 0) return {from_bits(0, negative), false};
  // The exponent of the last digit counted, the sticky one among them, and
  // the decade of the first.
  const std::int64_t last = d.exponent - d.beyond_w() - (d.sticky ? 1 : 0);
  const std::int64_t first_decade = last + count - 1;
  if (first_decade >= overflow_decade) return {from_bits(max_finite_bits, negative), true};
  if (first_decade <= underflow_decade) return {from_bits(0, negative), false};

  // The digits after w's: the later ones, then the sticky one.
  const auto later = [&d, kept](int i) {
    return i < kept ? d.later[static_cast<std::size_t>(i - decimal::w_digits)] : std::uint8_t{1};
  };

  // The first float, from the product of w's digits: the value v lies in
  // [w * 10^q, (w + 1) * 10^q), with w * 10^q = v when there are no more
  // digits and a relative width below 10^-18 when there are (w >= 10^18);
  // the product P lies below w * 10^q by a relative 2^-62 or less. So P <=
  // v, and rounding is monotonic: the float is never above the nearest one;
  // and the whole stretch from P to v holds at most one midpoint, as two
  // are a relative 2^-24 or more apart: it is the nearest or the one below.
  std::uint32_t bits = first_bits;
  if (bits >= infinity_bits) return {from_bits(max_finite_bits, negative), true};

  // Which one: the decimal against the midpoint above that float, both
  // scaled to integers, digits * 10^last against (2m + 1) * 2^(k - 1) for
  // the float m * 2^k. A tie goes to the even one. The sticky digit is
  // among w's where fewer digits are kept.
  const int n = std::min(count, decimal::w_digits);
  bignum value(kept < n ? d.w * 10 + 1 : d.w);
  for (int i = n; i < count;) {
    const int chunk = std::min(count - i, bignum::limb_digits);
    std::uint32_t digits = 0;
    for (const int stop = i + chunk; i < stop; ++i) digits = digits * 10 + later(i);
    value.multiply(bignum::pow10_u32(chunk), digits);
  }
  const binary32::fields below = binary32::decode_bits(bits);
  const std::uint32_t m = below.significand();
  const int k = below.exponent();
  bignum midpoint(2 * std::uint64_t{m} + 1);
  const int e = static_cast<int>(last);  // within a few hundred of 0 here
  if (e >= 0)
    value.multiply_pow10(e);
  else
    midpoint.multiply_pow10(-e);
  if (k - 1 >= 0)
    midpoint.shift_left(k - 1);
  else
    value.shift_left(1 - k);
  const int above = compare(value, midpoint);
  if (above > 0 || (above == 0 && (bits & 1) != 0)) ++bits;
  if (bits >= infinity_bits) return {from_bits(max_finite_bits, negative), true};
  return {from_bits(bits, negative), false};
}

}  // namespace detail

}  // namespace console
