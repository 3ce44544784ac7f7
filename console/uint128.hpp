#pragma once
// Unsigned 128-bit integers as two 64-bit halves, for the one wide product
// of each direction: the reader's 64 x 64-bit product and the writer's
// scaling by a power of five.

#include <bit>
#include <cstdint>

namespace console::detail {

struct uint128 {
  std::uint64_t high;
  std::uint64_t low;
};

// a * b from four 32 x 32-bit products: what multiply() is where the
// compiler has no 128-bit integer, compiled and tested on every build beside
// the native one. The middle sum of three 32-bit parts can reach
// 3 * (2^32 - 1): its carry goes into the high word.
constexpr uint128 multiply_by_halves(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t half = 0xffff'ffff;
  const std::uint64_t ll = (a & half) * (b & half);
  const std::uint64_t lh = (a & half) * (b >> 32);
  const std::uint64_t hl = (a >> 32) * (b & half);
  const std::uint64_t hh = (a >> 32) * (b >> 32);
  const std::uint64_t mid = (ll >> 32) + (lh & half) + (hl & half);
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & half)};
}

// a * b, the whole 128 bits.
[[gnu::always_inline]] constexpr uint128 multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using native = unsigned __int128;
  const native p = static_cast<native>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  return multiply_by_halves(a, b);
#endif
}

// a * b for b < 2^32, when the product is known to fit in 128 bits.
constexpr uint128 multiply(uint128 a, std::uint32_t b) {
  const uint128 low = multiply(a.low, b);
  return {a.high * b + low.high, low.low};
}

constexpr int bit_width(uint128 v) {
  return v.high != 0 ? 64 + static_cast<int>(std::bit_width(v.high))
                     : static_cast<int>(std::bit_width(v.low));
}

static_assert(multiply(~std::uint64_t{0}, ~std::uint64_t{0}).high == ~std::uint64_t{1} &&
              multiply(~std::uint64_t{0}, ~std::uint64_t{0}).low == 1);
static_assert(multiply_by_halves(~std::uint64_t{0}, ~std::uint64_t{0}).high == ~std::uint64_t{1} &&
              multiply_by_halves(~std::uint64_t{0}, ~std::uint64_t{0}).low == 1);

}  // namespace console::detail
