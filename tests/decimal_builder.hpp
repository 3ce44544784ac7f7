#pragma once
// Decimals built directly, as the reader would gather them, for the tests
// that set the conversion's two ways against each other.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "decimal.hpp"

// digits (any length, leading zeros or not) * 10^exponent, plus a little if
// sticky. Leading zeros are not kept and digits beyond max_digits turn into
// the sticky flag, as the reader does; the leading digits and their dropped
// flag are filled in as the reader fills them.
inline console::decimal make_decimal(const std::string& digits, std::int64_t exponent, bool sticky = false,
                                     bool negative = false) {
  using console::decimal;
  decimal d;
  d.negative = negative;
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) first = digits.size();
  const std::size_t n = digits.size() - first;
  const std::size_t kept = std::min<std::size_t>(n, decimal::max_digits);
  for (std::size_t i = 0; i < kept; ++i) {
    const auto digit = static_cast<std::uint8_t>(digits[first + i] - '0');
    if (i < decimal::significand_digits) {
      d.leading.w = d.leading.w * 10 + digit;
    } else {
      d.put_later(static_cast<int>(i) - decimal::significand_digits, digit);
      d.leading.dropped |= digit != 0;
    }
  }
  d.count = static_cast<int>(kept);
  d.sticky = sticky || digits.find_first_not_of('0', first + kept) != std::string::npos;
  d.leading.dropped |= d.sticky;
  d.exponent = exponent + static_cast<std::int64_t>(n - kept);
  return d;
}

inline std::string shown(const console::decimal& d) {
  std::string s = d.negative ? "-" : "";
  if (d.count != 0) s += std::to_string(d.leading.w);
  for (int i = console::decimal::significand_digits; i < d.count; ++i)
    s += static_cast<char>('0' + d.later[static_cast<std::size_t>(i - console::decimal::significand_digits)]);
  return s + (d.sticky ? "(+)" : "") + "e" + std::to_string(d.exponent);
}
