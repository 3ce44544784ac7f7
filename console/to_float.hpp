#pragma once
// The conversion of a decimal to the nearest binary32, ties to even: a fast
// way that decides nearly every decimal (one float operation, or one 64 x
// 64-bit product), and an exact way with big integers for what it leaves.

#include <cstdint>
#include <limits>

#include "binary32.hpp"
#include "decimal.hpp"
#include "fp_policy.hpp"

namespace console {

struct conversion {
  float value;
  bool overflow;  // the value is the largest finite float of the input's sign
};

// The binary32 nearest to d, ties to even.
conversion to_float(const decimal& d);

namespace detail {
// The two ways to_float decides, open to tests that set one against the
// other. The fast way stores the value and returns true only where it is
// sure; the exact way decides every decimal.
bool to_float_fast(const decimal& d, float& value);
conversion to_float_exact(const decimal& d);

// The fast way itself, which to_float_fast and the reader share: the binary32
// magnitude nearest to w * 10^q for w >= 1, or, when `dropped`, to some value
// strictly between w * 10^q and (w + 1) * 10^q (the digits after the first
// significand_digits were not all zero). True and the value stored only where
// the result is sure and finite; false sends the decimal to the exact way.
bool to_float_fast(std::uint64_t w, std::int64_t q, bool dropped, float& magnitude);
// Its second step, for callers that have taken the first (to_float_small)
// themselves: the product, for 1 <= w < 10^19.
bool to_float_product(std::uint64_t w, std::int64_t q, bool dropped, float& magnitude);

// Its first step, kept where the reader inlines it: digits up to 2^24 and a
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
inline bool to_float_small(std::uint64_t w, std::int64_t q, float& magnitude) {
  if (w > small_significand_max || q < -small_q_max || q > small_q_max) return false;
  // One of the two operations is by 1, exact, and the other rounds once: no
  // branch on the sign of q, which a number's having a fraction or not
  // would make a guess.
  const auto x = static_cast<float>(static_cast<std::uint32_t>(w));
  magnitude = x * small_pow10[q > 0 ? q : 0] / small_pow10[q < 0 ? -q : 0];
  return true;
}
}  // namespace detail

}  // namespace console
