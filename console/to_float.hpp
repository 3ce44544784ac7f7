#pragma once
// The conversion of a decimal to the nearest binary32, ties to even: a fast
// way that decides nearly every decimal (one float operation, or one 64 x
// 64-bit product), and an exact way with big integers for what it leaves.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "binary32.hpp"
#include "decimal.hpp"
#include "fp_policy.hpp"
#include "uint128.hpp"

namespace console {

struct conversion {
  float value;
  bool overflow;  // the value is the largest finite float of the input's sign
};

namespace detail {
// The exact way, for every decimal: the decimal against one midpoint, in
// bignums (to_float.cpp). It starts from the float that the product of the
// leading digits rounds to: `product_bits` where the fast way left it
// behind, else it forms that product itself.
conversion exact_way(const decimal& d, std::optional<std::uint32_t> product_bits = {});

// The fast way's first step, kept where the reader inlines it: digits up to 2^24 and a
// power of ten up to 10^10 (5^10 < 2^24) are exact floats, so one float
// multiplication or division rounds w * 10^q correctly (Clinger), as IEEE
// arithmetic rounds every operation once.
// (fp_policy.hpp stops a build whose float operations would not round so.)
constexpr std::uint64_t small_significand_max = std::uint64_t{1} << binary32::significand_bits;
constexpr int small_q_max = 10;
constexpr float small_pow10[small_q_max + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// Every integer up to 2^significand_bits is a float, and each power of ten
// in the table is one exactly: 10^q = 5^q * 2^q with 5^q below
// 2^significand_bits; 5^(small_q_max + 1) is not.
static_assert([] {
  std::uint64_t five = 1;
  std::uint64_t ten = 1;
  for (int q = 0; q <= small_q_max; ++q, five *= 5, ten *= 10)
    if (five >= small_significand_max || static_cast<std::uint64_t>(small_pow10[q]) != ten) return false;
  return five >= small_significand_max;
}());
static_assert(small_significand_max <= std::numeric_limits<std::uint32_t>::max());  // the cast below
[[gnu::always_inline]] inline bool small_step(std::uint64_t w, std::int64_t q, float& magnitude) {
  if (w > small_significand_max || q < -small_q_max || q > small_q_max) return false;
  // One of the two operations is by 1, exact, and the other rounds once.
  // Written without a branch on the sign of q, which a number's having a
  // fraction or not would make a guess; GCC still skips the division by 1,
  // on a branch that follows the one on the point.
  const auto x = static_cast<float>(static_cast<std::uint32_t>(w));
  magnitude = x * small_pow10[q > 0 ? q : 0] / small_pow10[q < 0 ? -q : 0];
  return true;
}

// The second step, one 64 x 64-bit product (Eisel and Lemire), here where
// the reader inlines it.
//
// The value w * 10^q is w * 5^q * 2^q. A table holds 5^q for every q that
// can give a finite non-zero float, scaled by a power of two into
// [2^63, 2^64) and truncated: T = floor(5^q * 2^(63 - g)) for g =
// floor(log2(5^q)). With w shifted left by l into [2^63, 2^64), the product
// P = (w << l) * T lies in [2^126, 2^128) and
//
//   w * 10^q = X * 2^(q + g - 63 - l),  X = (w << l) * 5^q * 2^(63 - g),
//
// where X = P when T is exact (5^q fits 64 bits: 0 <= q <= 27), and otherwise
// P < X < P + 2^64, as T falls short of its real value by less than 1. A
// binary32 keeps 24 bits, so at least 103 bits of P lie below the kept ones:
// the float is P's kept bits rounded by the bits below, unless the midpoint
// between two floats may lie strictly between P and X. That needs the bits of
// the high word below the rounding bit all ones and the rounding bit zero, one
// pattern in 2^38 or fewer; then, and for what overflows, the exact way
// decides. A product that is exact shows its ties as they are.
//
// So 1.63801692210086e-8, 15 digits over 10^22, lies just below the midpoint
// 0x1.1968bfp-26 of two floats. Its bits below the kept ones are
// 0x7f'ffff'ff4d, under the half 0x80'0000'0000 and not the all-ones pattern
// that leaves the product unsure: it rounds down, to 0x1.1968bep-26. Through
// a double first, the quotient would land on that very midpoint, and the tie
// would go to the even 0x1.1968cp-26 (the read tests hold this row and its
// neighbours).
//
// Where X crosses a power of two or the next multiple of the last kept bit
// that P does not reach, P's bits below the kept ones are all ones and round
// it up to where X lies: the same float.

// Below 10^q_min the value, less than 10^19 * 10^(q_min - 1) = 10^-46, lies
// under half the smallest subnormal (2^-150, about 7.0e-46) and is 0; from
// 10^(q_max + 1) = 10^39 on even w = 1 is past the largest float.
inline constexpr int q_min = -64;
inline constexpr int q_max = 38;
inline constexpr int exact_q_max = 27;  // 5^27 < 2^64 < 5^28: T is 5^q itself
inline constexpr int lowest_rounding_exponent =
    binary32::lowest_bit_exponent - 1;  // 2^-150 rounds to 0 or up

// floor(log2(5^q)) for q from q_min to q_max: 152170 / 2^16 is log2(5) to
// within 2^-18, and q log2(5) is never that close to an integer there
// (checked in to_float.cpp for every q of the table).
constexpr int floor_log2_pow5(int q) { return (q * 152'170) >> 16; }

// T for each q from q_min to q_max: the powers of five truncated to their
// 64 leading bits. Made and checked by multiplication in to_float.cpp.
extern const std::array<std::uint64_t, q_max - q_min + 1> pow5_leading_bits;

// The bit of P's high word from which the kept bits of a float of binary
// exponent k (value in [2^k, 2^(k + 1))) start, for value = X * 2^scale: 39
// or 40 for a normal number, up to 64 for the smallest subnormals.
constexpr int first_kept_bit(int k, int scale) {
  const int e =
      std::max(k - binary32::fraction_bits, binary32::lowest_bit_exponent);  // last kept bit's weight
  return e - scale - 64;
}
// The shifts of round_product stay inside the high word, 1 to 64, for every q
// of the table, every shift l of w, both places of P's leading bit, and every
// k that is rounded.
static_assert([] {
  for (int q = q_min; q <= q_max; ++q)
    for (int l = 0; l < 64; ++l)
      for (int top = 126; top <= 127; ++top) {
        const int scale = q + floor_log2_pow5(q) - 63 - l;
        const int k = top + scale;
        if (k > binary32::highest_bit_exponent || k < lowest_rounding_exponent) continue;
        const int below = first_kept_bit(k, scale);
        if (below < 1 || below > 64) return false;
      }
  return true;
}());

// P rounded to the nearest float, for 1 <= w < 2^64 and q in [q_min, q_max]:
// its bits (infinity_bits for any overflow), and whether they are surely those
// of w * 10^q. Either way they are at most one float away from them: P
// lies within 2^64 of X, far less than the gap between two floats.
struct rounded {
  std::uint32_t bits;
  bool sure;
};

[[gnu::always_inline]] inline rounded round_product(std::uint64_t w, int q) {
  using binary32::fraction_bits, binary32::highest_bit_exponent, binary32::infinity_bits,
      binary32::lowest_bit_exponent;
  const int l = std::countl_zero(w);
  const uint128 p = multiply(w << l, pow5_leading_bits[static_cast<std::size_t>(q - q_min)]);
  const int top = 126 + static_cast<int>(p.high >> 63);  // P's leading bit
  const int scale = q + floor_log2_pow5(q) - 63 - l;     // value = X * 2^scale
  const int k = top + scale;                             // value in [2^k, 2^(k + 1))
  // Past the largest float even before rounding; or, below, under
  // X * 2^scale < 2^(top + 1 + scale) <= 2^-150, which rounds to zero.
  if (k > highest_bit_exponent) return {infinity_bits, true};
  if (k < lowest_rounding_exponent) return {0, true};
  const int e = std::max(k - fraction_bits, lowest_bit_exponent);  // weight of the last kept bit
  // The kept bits are the high word's from bit `below` up (first_kept_bit).
  const int below = first_kept_bit(k, scale);
  const std::uint64_t half = std::uint64_t{1} << (below - 1);
  const std::uint64_t rest = p.high & ((half << 1) - 1);  // the bits below the kept ones
  std::uint64_t m = (p.high >> (below - 1)) >> 1;
  // The tests below are 0 or 1 and joined without branches: whether the
  // power is exact and how the product rounds are as random as the digits.
  const std::uint64_t exact = static_cast<unsigned>(q) <= exact_q_max ? 1 : 0;
  const std::uint64_t unsure_pattern = rest == half - 1 ? 1 : 0;  // a midpoint may lie between P and X
  const bool sure = (exact | (unsure_pattern ^ 1)) != 0;
  // An inexact X lies above P, so above a midpoint that P reaches. A tie
  // rounds up where the value lies above it or m is odd: adding that one to
  // the bits below the kept ones lifts a tie past the half, and no smaller
  // rest up to it.
  const std::uint64_t above_or_odd = (p.low != 0 ? 1 : 0) | (exact ^ 1) | (m & 1);
  m += rest + above_or_odd > half ? 1 : 0;
  // m * 2^e with m in [0, 2^24] and e >= -149: adding m to the exponent field
  // of e carries the hidden bit into place, for subnormals and normals alike.
  return {
      (static_cast<std::uint32_t>(e - lowest_bit_exponent) << fraction_bits) + static_cast<std::uint32_t>(m),
      sure};
}

// The bits of the float nearest to w * 10^q; false where the product cannot
// decide or the float would not be finite.
[[gnu::always_inline]] inline bool nearest(std::uint64_t w, int q, std::uint32_t& bits) {
  const rounded r = round_product(w, q);
  bits = r.bits;
  return r.sure && r.bits < binary32::infinity_bits;
}
// The largest bits formed above, for k = highest_bit_exponent and m = 2^24, fit.
static_assert(
    (std::uint64_t{binary32::highest_bit_exponent - binary32::fraction_bits - binary32::lowest_bit_exponent}
     << binary32::fraction_bits) +
        (std::uint64_t{1} << binary32::significand_bits) <=
    0xffff'ffffu);

// The second step itself: the product, for 1 <= w < 10^19.
[[gnu::always_inline]] inline bool product_step(std::uint64_t w, std::int64_t q, bool dropped,
                                                float& magnitude) {
  if (q < q_min) {
    magnitude = 0;
    return true;
  }
  if (q > q_max) return false;
  // Sure or not, the bits of w * 10^q rounded go to `magnitude`: where not
  // sure, they are the exact way's first float.
  std::uint32_t bits = 0;
  if (!nearest(w, static_cast<int>(q), bits)) [[unlikely]] {
    magnitude = std::bit_cast<float>(bits);
    return false;
  }
  // The value lies strictly between w * 10^q and (w + 1) * 10^q, and rounding
  // is monotonic: where both ends give one float, so does the value.
  if (std::uint32_t up = 0; dropped && (!nearest(w + 1, static_cast<int>(q), up) || up != bits))
      [[unlikely]] {
    magnitude = std::bit_cast<float>(bits);
    return false;
  }
  magnitude = std::bit_cast<float>(bits);
  return true;
}

// The fast way: the binary32 magnitude nearest to w * 10^q for 1 <= w <
// 10^19, or, when `dropped`, to some value strictly between w * 10^q and
// (w + 1) * 10^q (digits after w were not all zero). True and the value
// stored only where the result is sure and finite; false sends the decimal
// to the exact way, with the product's rounding of w * 10^q in `magnitude`
// for q up to q_max (beyond, the decimal overflows). The reader in place
// calls it with w and q in registers.
[[gnu::always_inline]] inline bool fast_way(std::uint64_t w, std::int64_t q, bool dropped, float& magnitude) {
  return (!dropped && small_step(w, q, magnitude)) || product_step(w, q, dropped, magnitude);
}
}  // namespace detail

// The binary32 nearest to d, ties to even: the fast way where it is sure,
// the exact way for the rest, from the fast way's product. The one
// conversion of a decimal.
inline conversion to_float(const decimal& d) {
  if (d.leading.w == 0) return detail::exact_way(d);
  float magnitude = 0;
  if (detail::fast_way(d.leading.w, d.leading_exponent(), d.leading.dropped, magnitude))
    return {d.negative ? -magnitude : magnitude, false};
  // A sticky digit among the first significand_digits is no part of the
  // fast way's w: the exact way takes it in its own product.
  if (d.sticky && d.count < decimal::significand_digits) return detail::exact_way(d);
  return detail::exact_way(d, std::bit_cast<std::uint32_t>(magnitude));
}

}  // namespace console
