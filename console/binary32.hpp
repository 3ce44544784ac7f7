#pragma once
// The IEEE 754 binary32 format, the one place its numbers are written down:
// a sign bit, an 8-bit biased exponent field and a 23-bit fraction field.
// A finite non-zero value is significand * 2^exponent with an integer
// significand, which is how the reader and the writer do their arithmetic.

#include <bit>
#include <cstdint>
#include <limits>

namespace console::binary32 {

// Bits of precision, the hidden bit counted: the significand of a normal
// value lies in [2^23, 2^24).
inline constexpr int significand_bits = 24;
// Bits stored in the fraction field, the hidden bit not counted.
inline constexpr int fraction_bits = significand_bits - 1;
inline constexpr int exponent_bias = 127;
// The weight of the last bit of a subnormal, 2^-149: the least exponent of
// significand * 2^exponent. Not numeric_limits<float>::min_exponent (-125),
// which counts from a significand in [0.5, 1) and only over normal values.
inline constexpr int lowest_bit_exponent = 1 - exponent_bias - fraction_bits;

inline constexpr std::uint32_t sign_mask = 0x8000'0000;
inline constexpr std::uint32_t fraction_mask = (std::uint32_t{1} << fraction_bits) - 1;
inline constexpr std::uint32_t hidden_bit = std::uint32_t{1} << fraction_bits;
// The exponent field of the infinities and NaNs: all ones.
inline constexpr std::uint32_t special_field = 0xff;
inline constexpr std::uint32_t exponent_mask = special_field << fraction_bits;
inline constexpr std::uint32_t infinity_bits = exponent_mask;  // the first pattern past the finite ones
inline constexpr std::uint32_t max_finite_bits = infinity_bits - 1;
// The weight of the top bit of the largest finite value, 2^127.
inline constexpr int highest_bit_exponent = static_cast<int>(special_field) - 1 - exponent_bias;

struct fields {
  bool negative;
  std::uint32_t exponent_field;  // biased; 0 for zeros and subnormals
  std::uint32_t fraction;

  [[nodiscard]] constexpr bool is_finite() const { return exponent_field != special_field; }
  // For a finite value: |value| = significand() * 2^exponent().
  [[nodiscard]] constexpr std::uint32_t significand() const {
    return exponent_field == 0 ? fraction : fraction | hidden_bit;
  }
  [[nodiscard]] constexpr int exponent() const {
    return exponent_field == 0 ? lowest_bit_exponent
                               : static_cast<int>(exponent_field) + lowest_bit_exponent - 1;
  }
};

constexpr fields decode_bits(std::uint32_t bits) {
  return {(bits & sign_mask) != 0, (bits & exponent_mask) >> fraction_bits, bits & fraction_mask};
}
constexpr fields decode(float f) { return decode_bits(std::bit_cast<std::uint32_t>(f)); }

constexpr std::uint32_t encode_bits(fields f) {
  return (f.negative ? sign_mask : 0) | (f.exponent_field << fraction_bits) | f.fraction;
}
constexpr float encode(fields f) { return std::bit_cast<float>(encode_bits(f)); }

static_assert(std::numeric_limits<float>::is_iec559 &&
              std::numeric_limits<float>::digits == significand_bits);
static_assert(lowest_bit_exponent == -149 && highest_bit_exponent == 127);
static_assert(max_finite_bits == 0x7f7f'ffff);
static_assert(decode(1.0F).exponent_field == exponent_bias && decode(1.0F).significand() == hidden_bit);
static_assert(decode(-0x1p-149F).significand() == 1 && decode(0x1p-149F).exponent() == lowest_bit_exponent);

}  // namespace console::binary32
