#pragma once
// A decimal as the reader gathers it and the conversion to binary32 takes it:
// a bounded number of significant digits, an exponent and a sticky flag,
// whatever the length of the text it came from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "fixed_capacity.hpp"

namespace console {

// What the fast way takes of a decimal: its first significand_digits
// significant digits as one integer w, and whether any digit after them is
// not zero (then the value lies strictly between w and w + 1 times the power
// of ten).
struct significand {
  std::uint64_t w = 0;
  bool dropped = false;
};

// The significant digits of a decimal, its exponent and whether any non-zero
// digit was dropped: value = digits * 10^exponent, plus a little if sticky.
// The first significand_digits of the digits are kept as one integer, the
// leading ones, which the fast way takes as they are; the others one a byte.
struct decimal {
  // A binary32 midpoint (m + 1/2) * 2^e has at most 113 significant digits
  // (the longest are odd multiples of 2^-150 below 2^-125), so 113 kept digits
  // and a sticky flag for the rest decide every rounding (checked in
  // to_float.cpp, beside the exact way that relies on it).
  static constexpr int max_digits = 113;
  // Exponent counters stop here. Any exponent beyond about +-200 already
  // decides the result, and no input shorter than 10^18 characters can make
  // the saturated sum of two such counters differ in sign from the true one
  // (checked in to_float.cpp against the decades that decide).
  static constexpr std::int64_t exponent_limit = 1'000'000'000'000'000'000;
  // The fast conversion takes the first digits as one 64-bit integer w, and
  // w + 1 when digits were dropped: 10^19 - 1 and 10^19 both fit, 10^20 does
  // not (checked below).
  static constexpr int significand_digits = 19;

  static constexpr int later_digits = max_digits - significand_digits;

  int count = 0;        // of the kept digits, from a first one that is not zero
  bool sticky = false;  // a digit past the kept ones is not zero
  bool negative = false;
  std::int64_t exponent = 0;  // of the last kept digit
  // The first min(count, significand_digits) kept digits as one integer; its
  // dropped flag says whether a digit after them, kept or not, is not zero.
  significand leading;
  // The kept digits after the leading ones, the (significand_digits + i)th
  // in later[i]. Only those below count are ever read, so none is set
  // before it is kept: clearing them all would cost a long number more than
  // its reading.
  std::array<std::uint8_t, later_digits> later;

  void put_later(int i, std::uint8_t digit) {
    detail::check_index(static_cast<std::size_t>(i), later_digits);
    later[static_cast<std::size_t>(i)] = digit;
  }

  // How far the last of the leading digits stands above the last of `kept`
  // digits: by the kept digits after the leading ones.
  static constexpr int beyond_leading(int kept) {
    return kept > significand_digits ? kept - significand_digits : 0;
  }

  // The exponent of the last of the leading digits.
  [[nodiscard]] std::int64_t leading_exponent() const { return exponent + beyond_leading(count); }

  // An exponent brought within the limit, where a larger one decides the
  // same result.
  static constexpr std::int64_t saturated(std::int64_t e) {
    return e > exponent_limit ? exponent_limit : e < -exponent_limit ? -exponent_limit : e;
  }
};

// 10^significand_digits fits 64 bits, and the next power of ten would not.
static_assert([] {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t p = 1;
  for (int i = 0; i < decimal::significand_digits; ++i) {
    if (p > most / 10) return false;
    p *= 10;
  }
  return p > most / 10;
}());
// The reader adds the exponent part's digits, saturated at the limit, to
// the exponent of the digits before it, which each byte taken moves by one
// at most and so stays below the limit for any input shorter than 10^18
// characters: no sum wraps.
static_assert(decimal::exponent_limit <= std::numeric_limits<std::int64_t>::max() / 2);

}  // namespace console
