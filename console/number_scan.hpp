#pragma once
// Where the scan of a number stands between two blocks of input: the part
// of the syntax the next byte falls in, and the digits, flags and exponents
// taken so far, in a fixed amount of memory whatever the length of the
// number. The scanner (scan_block.hpp) carries it from one block to the next.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "decimal.hpp"

namespace console::detail {

// The parts of a number, in the order they are met: white space (with the
// sign after it), the digits before the point, those after it, the
// exponent's sign (its letter taken) and the exponent's digits.
enum class number_part : std::uint8_t { space, integer, fraction, exponent_sign, exponent_digits };

// How a scan of a block ends: at a byte that is no part of the number, which
// is left in the input, with the number complete or not (a lone sign or
// point, or an exponent letter with no digit after it); at the block's end,
// where the number may go on; or, where the scan hands long numbers over
// (long_digits), at a digit that w has no room for.
enum class scan_stop : std::uint8_t { complete, incomplete, block_end, long_digits };

// What the scan does at the digits of a long number: stops there, so that
// the scan of the numbers that fit w, inlined where it is called, holds no
// path for the long ones; or takes them (take_long_digits) and goes on.
enum class long_numbers : bool { handed_over, taken };

// The kept digits after the leading ones, the (significand_digits + i)th in
// [i], as the decimal holds them. Apart from the rest of the state, so that a
// number scanned in place keeps the rest in registers. Past the last of them,
// room for the rest of a word: digits are stored eight bytes at once wherever
// eight are held, and the bytes past the count are never read.
using later_digits = std::array<std::uint8_t, decimal::later_digits + sizeof(std::uint64_t) - 1>;

// 10^n for n from 0 to 19, the most that 64 bits hold.
constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t p = 1;
  for (std::size_t n = 0; n < t.size(); ++n, p *= 10) t.at(n) = p;
  return t;
}();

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

// The significant digits among `places` taken, the leading ones in w: while
// w takes them, leading zeros count among the places, and w's own digits
// are the significant ones.
constexpr int significant_count(std::uint64_t w, int places) {
  return places <= decimal::significand_digits ? digit_count(w) : places;
}

// The digits of the number before its exponent, as far as they are taken.
struct mantissa_digits {
  // The first significand_digits significant digits as one integer, and
  // whether a digit after them is not zero.
  significand leading;
  // Of the last digit taken into w or kept. Each byte taken moves it by one
  // at most: it needs no saturation (decimal.hpp).
  std::int64_t exponent = 0;
  // The digits taken into w, then the kept ones: leading zeros count while w
  // takes them (a number of few digits gathers them without a test), and drop
  // out once w is full (take_long_digits) or the number is converted.
  int places = 0;
  bool sticky = false;  // a digit past the kept ones is not zero
  // Leading zeros were taken that places no longer counts: a number of zeros
  // alone is still a number.
  bool zeros_freed = false;

  // Whether a digit was taken at all.
  [[nodiscard]] bool any() const { return places != 0 || zeros_freed; }

  // The significant digits among those taken.
  [[nodiscard]] int count() const { return significant_count(leading.w, places); }
  // The kept digits after the leading ones, by which the last leading digit
  // stands above the last kept one.
  [[nodiscard]] int beyond_leading() const { return decimal::beyond_leading(places); }
};

// What the conversion takes from a complete number's scan: fewer values than
// the scan's whole state, so that the inlined conversion can keep just these
// in registers across its product for the exact way's sake, where Clang
// spilled the rest of the state around it.
struct scanned_number {
  significand leading;
  // Of the last digit taken into w or kept, the exponent part's digits applied.
  std::int64_t exponent = 0;
  int places = 0;  // as mantissa_digits counts them
  bool sticky = false;
  std::uint32_t sign = 0;  // as number_scan holds it

  // The number as the conversion takes it, when it has no later digits.
  [[nodiscard]] decimal to_decimal() const {
    decimal d;
    d.count = significant_count(leading.w, places);
    d.sticky = sticky;
    d.negative = sign != 0;
    d.exponent = decimal::saturated(exponent);
    d.leading = leading;
    return d;
  }
  // The number as the conversion takes it, its later digits from `later`.
  [[nodiscard]] decimal to_decimal(const later_digits& later) const {
    decimal d = to_decimal();
    for (int i = 0; i + decimal::significand_digits < d.count; ++i)
      d.put_later(i, later[static_cast<std::size_t>(i)]);
    return d;
  }
};

struct number_scan {
  mantissa_digits digits;
  // The exponent's own digits so far, saturated (at most exponent_limit).
  std::int64_t written_exponent = 0;
  number_part part = number_part::space;
  // binary32::sign_mask for a negative number, else 0: the sign as the
  // float takes it, set without a branch.
  std::uint32_t sign = 0;
  bool exponent_negative = false;
  bool exponent_digit = false;

  // At the end of the input: whether what was taken is a number.
  [[nodiscard]] bool complete_at_end() const {
    switch (part) {
      case number_part::integer:
      case number_part::fraction:
        return digits.any();
      case number_part::exponent_digits:
        return exponent_digit;
      case number_part::space:
      case number_part::exponent_sign:
        break;
    }
    return false;
  }

  // The exponent with the exponent part's digits applied: the sum does not
  // wrap (decimal.hpp).
  [[nodiscard]] std::int64_t full_exponent() const {
    return digits.exponent + (1 - 2 * static_cast<std::int64_t>(exponent_negative)) * written_exponent;
  }

  // The exponent of the last of the leading digits, as the fast way takes it.
  [[nodiscard]] std::int64_t leading_exponent() const { return full_exponent() + digits.beyond_leading(); }
};

}  // namespace console::detail
