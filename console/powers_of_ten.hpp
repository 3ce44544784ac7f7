#pragma once
// The powers of ten that one 64-bit word holds, for the reader and the writer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace console::detail {

// 10^n for n from 0 to 19: 10^19 fits 64 bits, 10^20 does not (checked below).
constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t p = 1;
  for (std::size_t n = 0; n < t.size(); ++n, p *= 10) t.at(n) = p;
  return t;
}();
static_assert(powers_of_ten.back() > std::numeric_limits<std::uint64_t>::max() / 10);
static_assert(powers_of_ten.back() / powers_of_ten[powers_of_ten.size() - 2] == 10);

}  // namespace console::detail
