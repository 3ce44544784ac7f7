#include "read.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>

#include "bignum.hpp"

namespace console {
namespace {

using detail::bignum;

constexpr int mantissa_bits = 24;   // binary32 significand, hidden bit included
constexpr int min_exponent = -149;  // weight of the last bit of a subnormal
constexpr std::uint32_t inf_bits = 0x7f80'0000;
constexpr std::uint32_t max_bits = 0x7f7f'ffff;

// 10^39 exceeds the overflow threshold (FLT_MAX + half an ulp, about 3.4e38);
// 10^-46 lies below half the smallest subnormal (2^-150, about 7.0e-46).
constexpr int overflow_decade = 39;
constexpr int underflow_decade = -47;

float from_bits(std::uint32_t bits, bool negative) {
  return std::bit_cast<float>(bits | (negative ? 0x8000'0000u : 0u));
}

struct quotient {
  std::uint32_t q;
  int half;  // the remainder compared with half the divisor: -1, 0 or 1
};

// floor(num / (den * 2^b)) for a quotient known to be below 2^25, found one
// bit at a time: it runs once per number, so plainness beats speed here.
quotient divide(bignum num, bignum den, int b) {
  if (b < 0)
    num.shift_left(-b);
  else
    den.shift_left(b);
  bignum step = den;
  step.shift_left(mantissa_bits);
  std::uint32_t q = 0;
  for (int i = mantissa_bits; i >= 0; --i) {
    if (compare(num, step) >= 0) {
      num.subtract(step);
      q |= std::uint32_t{1} << i;
    }
    step.shift_right(1);
  }
  num.shift_left(1);
  return {q, compare(num, den)};
}

// Digits below 2^53 and a power of ten up to 10^22 (5^22 below 2^53) are
// exact doubles, so one double multiplication or division rounds their
// product or quotient correctly. Its value lies in [10^-22, 10^37], inside the
// normal float range, so narrowing it to float is right unless the double
// landed exactly on a midpoint between two floats: there the first rounding
// may have made a tie that the decimal does not have, and the long way decides.
// So 1.63801692210086e-8, 15 digits over 10^22, lies just below the midpoint
// 0x1.1968bfp-26 of two floats, yet its quotient rounds to that very double:
// narrowed, the tie would go to the even 0x1.1968cp-26, while the nearest float
// is 0x1.1968bep-26 (the read tests hold this row and its neighbours).
static_assert(FLT_EVAL_METHOD == 0, "double operations must round to double");
constexpr int exact_pow10_max = 22;
constexpr int exact_digits_max_count = 15;  // 10^15 < 2^53
constexpr int double_fraction_bits = 52;
constexpr int float_fraction_bits = mantissa_bits - 1;
constexpr int narrowed_bits = double_fraction_bits - float_fraction_bits;
constexpr std::uint64_t narrowed_mask = (std::uint64_t{1} << narrowed_bits) - 1;
constexpr std::uint64_t float_midpoint = std::uint64_t{1} << (narrowed_bits - 1);

constexpr std::array<double, exact_pow10_max + 1> exact_pow10 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

namespace detail {

bool to_float_fast(const decimal& d, float& value) {
  if (d.sticky || d.count > exact_digits_max_count) return false;
  if (d.exponent < -exact_pow10_max || d.exponent > exact_pow10_max) return false;
  std::uint64_t w = 0;
  for (int i = 0; i < d.count; ++i) w = w * 10 + d.digits[i];
  const double p = exact_pow10[static_cast<std::size_t>(d.exponent < 0 ? -d.exponent : d.exponent)];
  const auto x = static_cast<double>(w);
  const double product = d.exponent < 0 ? x / p : x * p;
  if ((std::bit_cast<std::uint64_t>(product) & narrowed_mask) == float_midpoint) return false;
  value = static_cast<float>(product);
  if (d.negative) value = -value;
  return true;
}

conversion to_float_exact(const decimal& d) {
  // The sticky flag becomes one more digit, a 1: it sits below every digit a
  // midpoint can have, so it moves the value off a tie without reaching the
  // next one.
  const int count = d.count + (d.sticky ? 1 : 0);
  if (count == 0) return {from_bits(0, d.negative), false};
  const std::int64_t exponent = d.exponent - (d.sticky ? 1 : 0);
  const std::int64_t leading = exponent + count - 1;  // decade of the first digit
  if (leading >= overflow_decade) return {from_bits(max_bits, d.negative), true};
  if (leading <= underflow_decade) return {from_bits(0, d.negative), false};

  bignum num;
  for (int i = 0; i < d.count; ++i) num.multiply(10, d.digits[i]);
  if (d.sticky) num.multiply(10, 1);
  bignum den(1);
  const int e = static_cast<int>(exponent);  // within a few hundred of 0 here
  if (e >= 0)
    num.multiply_pow10(e);
  else
    den.multiply_pow10(-e);

  // num / den lies in [2^(n-1-m), 2^(n+1-m)) for bit lengths n and m, so this
  // b puts the quotient in [2^23, 2^25).
  int b = std::max(num.bit_length() - den.bit_length() - mantissa_bits, min_exponent);
  quotient r = divide(num, den, b);
  if (r.q >= std::uint32_t{1} << mantissa_bits) r = divide(num, den, ++b);

  std::uint32_t q = r.q;
  if (r.half > 0 || (r.half == 0 && (q & 1) != 0)) ++q;
  // q * 2^b with q in [0, 2^24] and b >= -149: adding q to the exponent field
  // of b carries the hidden bit into place, for subnormals and normals alike.
  const std::uint32_t bits = (static_cast<std::uint32_t>(b - min_exponent) << (mantissa_bits - 1)) + q;
  if (bits >= inf_bits) return {from_bits(max_bits, d.negative), true};
  return {from_bits(bits, d.negative), false};
}

}  // namespace detail

conversion to_float(const decimal& d) {
  if (float v = 0; detail::to_float_fast(d, v)) return {v, false};
  return detail::to_float_exact(d);
}

}  // namespace console
