#pragma once
// The one record of a number as read, from the scanner to the exact way: a
// bounded number of digits, one exponent, a sticky flag and the sign,
// whatever the length of the text it came from.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "eight_bytes.hpp"
#include "powers_of_ten.hpp"

namespace console {

// value = (w + the kept digits after w's, as a fraction of w's last place)
// * 10^exponent, plus a little if sticky; negative where sign is set.
struct decimal {
  // A binary32 midpoint (m + 1/2) * 2^e has at most 113 significant digits
  // (the longest are odd multiples of 2^-150 below 2^-125), so 113 kept digits
  // and a sticky flag for the rest decide every rounding (checked in
  // to_float.cpp, beside the exact way that relies on it).
  static constexpr int max_digits = 113;
  // The exponent part's digits stop counting here. Any exponent beyond about
  // +-200 already decides the result, and no input shorter than 10^18
  // characters can make their sum with the digits' exponent, which each byte
  // moves by one at most, differ in sign from the true one or wrap (checked
  // in to_float.cpp against the decades that decide, and below).
  static constexpr std::int64_t exponent_limit = 1'000'000'000'000'000'000;
  // The fast way takes the first digits as one 64-bit integer w, and w + 1
  // when digits were dropped: 10^19 - 1 and 10^19 both fit, 10^20 does not
  // (powers_of_ten.hpp).
  static constexpr int w_digits = 19;
  static constexpr int max_later = max_digits - w_digits;

  // The first w_digits significant digits as one integer.
  std::uint64_t w = 0;
  // The exponent of w's last place. Digits taken into w after the point
  // lower it, digits past w's before the point raise it, and the exponent
  // part adds its value once the number is complete.
  std::int64_t exponent = 0;
  // The digits taken into w and kept after it. While w takes them, leading
  // zeros count too (a number of few digits gathers them without a test);
  // once w is full they drop out (the scanner's take_long_digits).
  int places = 0;
  bool dropped = false;    // a digit after w's, kept or not, is not zero
  bool sticky = false;     // a digit past the kept ones is not zero
  std::uint32_t sign = 0;  // binary32::sign_mask for a negative number, else 0: as the float takes it
  // The kept digits after w's, the (w_digits + i)th in later[i]. Only those
  // below places are ever read, so none is set before it is kept: clearing
  // them all would cost a long number more than its reading. Past the last,
  // room for the rest of a word: the digits are stored a word at a time
  // wherever eight are held.
  std::array<std::uint8_t, max_later + detail::word - 1> later;

  // The significant digits kept: w's own digits while w takes them.
  [[nodiscard]] constexpr int count() const;
  // The kept digits after w's.
  [[nodiscard]] constexpr int beyond_w() const { return places > w_digits ? places - w_digits : 0; }
};

namespace detail {

// The number of digits of w, 0 for 0: floor(log10(2^bits)), which 1233 / 2^12
// gives for every bit width up to 64, or one more.
constexpr int digit_count(std::uint64_t w) {
  const std::size_t guess = (static_cast<std::size_t>(std::bit_width(w)) * 1233) >> 12;
  return static_cast<int>(guess) + (w >= powers_of_ten[guess] ? 1 : 0);
}
static_assert([] {
  if (digit_count(0) != 0 || digit_count(~std::uint64_t{0}) != 20) return false;
  for (std::size_t n = 1; n < powers_of_ten.size(); ++n)
    if (digit_count(powers_of_ten[n]) != static_cast<int>(n) + 1 ||
        digit_count(powers_of_ten[n] - 1) != static_cast<int>(n))
      return false;
  return true;
}());

}  // namespace detail

constexpr int decimal::count() const { return places <= w_digits ? detail::digit_count(w) : places; }

static_assert(detail::powers_of_ten.size() == decimal::w_digits + 1);
// The exponent part's value, at most exponent_limit, added to or taken from
// the digits' exponent, below the limit for any input shorter than 10^18
// characters: no sum wraps.
static_assert(decimal::exponent_limit <= std::numeric_limits<std::int64_t>::max() / 2);

}  // namespace console
