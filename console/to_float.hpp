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
// bignums (to_float.cpp). It starts from `first_bits`, the magnitude's
// float or the one below it (what the fast way's product rounds to, where
// the fast way leaves a decimal: see fast_way), and decides which.
conversion exact_way(const decimal& d, std::uint32_t first_bits);

// The fast way's first step, here where the reader inlines it: digits up to 2^24 and a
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
  // One operation, which rounds once.
  const auto x = static_cast<float>(static_cast<std::uint32_t>(w));
  magnitude = q >= 0 ? x * small_pow10[q] : x / small_pow10[-q];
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
// between two floats may lie between P and the value (round_product says
// when); then, and for what overflows, the exact way decides. A product
// that is exact shows its ties as they are.
//
// So 1.63801692210086e-8, 15 digits over 10^22, lies just below the midpoint
// 0x1.1968bfp-26 of two floats. Its bits below the kept ones are
// 0x7f'ffff'ff4d, under the half 0x80'0000'0000 by more than the one unit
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

// floor(log2(10^q)) = q + floor(log2(5^q)), as q is an integer: 217706 /
// 2^16 is log2(10) to within 2^-17, checked against floor_log2_pow5 for
// every q of the table below.
constexpr int floor_log2_pow10(int q) { return (q * 217'706) >> 16; }
static_assert([] {
  for (int q = q_min; q <= q_max; ++q)
    if (floor_log2_pow10(q) != q + floor_log2_pow5(q)) return false;
  return true;
}());

// 63 + floor(log2(10^q)) for each q of the table, loaded beside T with the
// same index instead of computed on the way to the shifts.
inline constexpr auto log2_pow10_plus_63 = [] {
  std::array<std::int16_t, q_max - q_min + 1> t{};
  for (int q = q_min; q <= q_max; ++q)
    t.at(static_cast<std::size_t>(q - q_min)) = static_cast<std::int16_t>(63 + floor_log2_pow10(q));
  return t;
}();

// T for each q from q_min to q_max: the powers of five truncated to their
// 64 leading bits. Made and checked by multiplication in to_float.cpp.
extern const std::array<std::uint64_t, q_max - q_min + 1> pow5_leading_bits;

// Where P's high word is cut, for value = X * 2^scale in [2^k, 2^(k + 1)):
// the kept bits start at bit s + 1 and the rounding bit is bit s. A normal
// float keeps 24 bits from P's leading bit, 62 or 63: s is 38 plus that
// bit's place above 62; a subnormal keeps the bits from 2^-149 up, each
// binade below 2^-126 one bit fewer.
constexpr int normal_rounding_bit = 126 - 64 - binary32::significand_bits;
constexpr int lowest_normal_exponent = binary32::lowest_bit_exponent + binary32::fraction_bits;
constexpr int rounding_bit(int k, int leading_above_126) {
  return normal_rounding_bit + leading_above_126 + std::max(lowest_normal_exponent - k, 0);
}
// The shifts of round_product stay inside the high word, s from 38 to 63,
// for every q of the table, every shift l of w, both places of P's leading
// bit, and every k that is rounded; and s is the bit below the last kept
// one, whose weight is max(k - fraction_bits, lowest_bit_exponent).
inline constexpr int least_rounding_bit = normal_rounding_bit;
static_assert([] {
  for (int q = q_min; q <= q_max; ++q)
    for (int l = 0; l < 64; ++l)
      for (int above = 0; above <= 1; ++above) {
        const int scale = q + floor_log2_pow5(q) - 63 - l;
        const int k = 126 + above + scale;
        if (k != log2_pow10_plus_63.at(static_cast<std::size_t>(q - q_min)) + above - l) return false;
        if (k > binary32::highest_bit_exponent || k < lowest_rounding_exponent) continue;
        const int s = rounding_bit(k, above);
        if (s < least_rounding_bit || s > 63) return false;
        if (s + 1 + scale + 64 != std::max(k - binary32::fraction_bits, binary32::lowest_bit_exponent))
          return false;
      }
  return true;
}());

// rounding_bit(k_below + above, above) in one step from `above`, which the
// product gives last: above + max(lowest_normal_exponent - k_below - above,
// 0) is the larger of above and lowest_normal_exponent - k_below. Every
// step after the product lies on the way from the exponent's last digit to
// the float, and once the processor's window of instructions is full the
// next numbers wait on it. So the shift waits for one step after the
// product, k_below is formed beside the product, and the tables' index
// stays 64-bit, one addressing mode (with the fraction's one test,
// scanner.hpp: GCC 12's code 3-8% faster on subnormals, Clang 14's the same
// to 7%; side by side, three code layouts).
constexpr int rounding_bit_after(int k_below, int above) {
  return normal_rounding_bit + std::max(above, lowest_normal_exponent - k_below);
}
static_assert([] {
  for (int k = lowest_rounding_exponent; k <= binary32::highest_bit_exponent; ++k)
    for (int above = 0; above <= 1; ++above)
      if (rounding_bit_after(k - above, above) != rounding_bit(k, above)) return false;
  return true;
}());

// P rounded to the nearest float, for 1 <= w < 2^64 and q in [q_min, q_max]:
// its bits (infinity_bits for any overflow), and whether they are surely
// those of the value. The value is w * 10^q, or, when `dropped`, some value
// strictly between w * 10^q and (w + 1) * 10^q. Either way the bits are at
// most one float away from the value's, and never above them.
//
// Whether they are sure, in units of P's high word H: the value lies in
// [P, P + width * 2^64), with width 0 where T is exact and nothing was
// dropped (the value is P), 1 where T is not (P < X < P + 2^64), and
// 2^l + 1 where digits were dropped: (w + 1) * 10^q is X plus 2^l times
// 5^q * 2^(63 - g) < 2^64. So the value's high word lies in [H, H + width].
// Where H and H + width, taken modulo 2^64, agree in every bit from the
// rounding bit s up, every value there has P's kept bits and rounding bit:
// below the midpoint where that bit is 0, on or above it where it is 1,
// and on it only where the value is P itself, its low word and width 0, a
// tie. So P's rounding is the value's. That needs the sum not to wrap: a
// sum that does not wrap agrees only for width < 2^s, and one that wraps
// only for width > 2^64 - 2^s >= 2^63, that is w = 1 with digits dropped
// (l = 63, width 2^63 + 1) and H = T / 2 >= 2^63 - 1, which no T is
// (checked with the table). The rest, a carry into bit s within width, is
// one pattern in 2^38 or fewer for width 1 (the shifts' bound), and the
// exact way decides it.
[[gnu::always_inline]] inline std::uint32_t round_product(std::uint64_t w, std::int64_t q, bool dropped,
                                                          bool& sure) {
  using binary32::fraction_bits, binary32::highest_bit_exponent, binary32::infinity_bits;
  const auto i = static_cast<std::size_t>(q - q_min);
  const int l = std::countl_zero(w);
  const int k_below = log2_pow10_plus_63[i] - l;  // k where P's leading bit is bit 126
  const uint128 p = multiply(w << l, pow5_leading_bits[i]);
  const int above = static_cast<int>(p.high >> 63);  // P's leading bit is 126 + above
  const int k = k_below + above;                     // value in [2^k, 2^(k + 1))
  if (static_cast<unsigned>(k - lowest_rounding_exponent) >
      static_cast<unsigned>(highest_bit_exponent - lowest_rounding_exponent)) [[unlikely]] {
    // Past the largest float even before rounding; or under X * 2^scale <
    // 2^(k + 1) <= 2^-150, which rounds to zero. Not so a value up to
    // (w + 1) * 10^q, which may reach 2^-150.
    sure = k > highest_bit_exponent || !dropped;
    return k > highest_bit_exponent ? infinity_bits : 0;
  }
  // The exponent field: k's for a normal float, 0 for a subnormal one.
  const int field = std::max(k - lowest_normal_exponent, 0);
  const int s = rounding_bit_after(k_below, above);
  const std::uint64_t inexact = static_cast<std::uint64_t>(q) > exact_q_max ? 1 : 0;
  const std::uint64_t more = dropped ? 1 : 0;
  const std::uint64_t width = (more << l) + (inexact | more);
  sure = (((p.high + width) ^ p.high) >> s) == 0;
  // Rounded half up: the kept bits plus the rounding bit. Only a tie, the
  // rounding bit at the top and nothing below it nor above P, goes to the
  // even one instead: down where the kept bits are even.
  std::uint64_t m = ((p.high >> s) + 1) >> 1;
  constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
  if ((((p.high << (63 - s)) ^ top_bit) | p.low | width) == 0) [[unlikely]]
    m &= ~std::uint64_t{1};
  // m * 2^e with m in [0, 2^24] and e >= -149: adding m to the exponent field
  // of e carries the hidden bit into place, for subnormals and normals alike.
  return (static_cast<std::uint32_t>(field) << fraction_bits) + static_cast<std::uint32_t>(m);
}
// The largest bits formed above, for k = highest_bit_exponent and m = 2^24, fit.
static_assert((std::uint64_t{binary32::highest_bit_exponent - lowest_normal_exponent}
               << binary32::fraction_bits) +
                  (std::uint64_t{1} << binary32::significand_bits) <=
              0xffff'ffffu);

// The second step itself: the product, for 1 <= w < 10^19. Sure or not,
// the bits of the product rounded go to `magnitude`: where not sure, they
// are the exact way's first float.
[[gnu::always_inline]] inline bool product_step(std::uint64_t w, std::int64_t q, bool dropped,
                                                float& magnitude) {
  // One test for both ends of the table, the cold branch telling them apart.
  if (static_cast<std::uint64_t>(q - q_min) > static_cast<std::uint64_t>(q_max - q_min)) [[unlikely]] {
    magnitude = 0;
    return q < q_min;
  }
  bool sure = false;
  const std::uint32_t bits = round_product(w, q, dropped, sure);
  magnitude = std::bit_cast<float>(bits);
  return sure && bits < binary32::infinity_bits;
}

// The fast way: the binary32 magnitude nearest to w * 10^q for 1 <= w <
// 10^19, or, when `dropped`, to some value strictly between w * 10^q and
// (w + 1) * 10^q (digits after w were not all zero). True and the value
// stored only where the result is sure and finite; false sends the decimal
// to the exact way, with the product's rounding in `magnitude` for q up to
// q_max (beyond, the decimal overflows): the value's float or the one below.
// The reader (scan.hpp) calls it inlined where it scans, and the exact way
// after it only in its cold way (read_on).
[[gnu::always_inline]] inline bool fast_way(std::uint64_t w, std::int64_t q, bool dropped, float& magnitude) {
  return (!dropped && small_step(w, q, magnitude)) || product_step(w, q, dropped, magnitude);
}
}  // namespace detail
}  // namespace console
