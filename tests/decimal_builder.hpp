#pragma once
// Decimals built directly, as the reader would gather them, for the tests
// of the conversion, and their value as text for the C library's strtof.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary32.hpp"
#include "decimal.hpp"

// digits (any length, leading zeros or not) * 10^exponent, plus a little if
// sticky. Leading zeros are not kept and digits beyond max_digits turn into
// the sticky flag, as the reader does; w and the dropped flag are filled in
// as the reader fills them. The little is below the last of max_digits
// kept, as the reader's is: fewer digits are filled up with zeros.
inline console::decimal make_decimal(std::string digits, std::int64_t exponent, bool sticky = false,
                                     bool negative = false) {
  using console::decimal;
  if (sticky) {
    const std::size_t first = digits.find_first_not_of('0');
    const std::size_t n = first == std::string::npos ? 0 : digits.size() - first;
    if (n != 0 && n < decimal::max_digits) {
      const std::size_t fill = decimal::max_digits - n;
      digits.append(fill, '0');
      exponent -= static_cast<std::int64_t>(fill);
    }
  }
  decimal d;
  d.sign = negative ? console::binary32::sign_mask : 0;
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) first = digits.size();
  const std::size_t n = digits.size() - first;
  const std::size_t kept = std::min<std::size_t>(n, decimal::max_digits);
  for (std::size_t i = 0; i < kept; ++i) {
    const auto digit = static_cast<std::uint8_t>(digits[first + i] - '0');
    if (i < decimal::w_digits) {
      d.w = d.w * 10 + digit;
    } else {
      d.later.at(i - decimal::w_digits) = digit;
      d.dropped |= digit != 0;
    }
  }
  d.places = static_cast<int>(kept);
  d.sticky = sticky || digits.find_first_not_of('0', first + kept) != std::string::npos;
  d.dropped |= d.sticky;
  // Of the last kept digit, then of w's last place.
  d.exponent = exponent + static_cast<std::int64_t>(n - kept) + d.beyond_w();
  return d;
}

// The decimal's digits, the sticky flag as one more digit 1, and the
// exponent of the last: a text of the same rounding, as every midpoint has
// fewer digits than that 1's place where max_digits are kept.
inline std::string as_text(const console::decimal& d) {
  std::string s = d.sign != 0 ? "-" : "";
  s += std::to_string(d.w);
  for (int i = console::decimal::w_digits; i < d.count(); ++i)
    s += static_cast<char>('0' + d.later[static_cast<std::size_t>(i - console::decimal::w_digits)]);
  if (d.sticky) s += '1';
  return s + "e" + std::to_string(d.exponent - d.beyond_w() - (d.sticky ? 1 : 0));
}
