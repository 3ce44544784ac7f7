#pragma once
// Writing a number: six significant digits, correctly rounded, in the fixed or
// scientific form, with an exponent of a chosen minimum width.

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

struct number_text {
  // Room for the longest text, -1.23456e-045 (checked in write.cpp).
  static constexpr std::size_t capacity = 16;
  std::array<char, capacity> chars{};
  std::size_t size = 0;
  [[nodiscard]] std::string_view view() const { return {chars.data(), size}; }
};

// exponent_digits is the least number of exponent digits, 2 or 3.
number_text format_number(float value, int exponent_digits);

}  // namespace console
