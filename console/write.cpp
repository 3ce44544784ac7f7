#include "write.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bignum.hpp"
#include "binary32.hpp"
#include "fixed_capacity.hpp"
#include "powers_of_ten.hpp"
#include "uint128.hpp"

namespace console {
namespace {

constexpr int significant_digits = 6;
constexpr std::uint32_t six_digit_end = 1'000'000;     // 999999 rounded up carries here
constexpr std::uint64_t seven_digit_end = 10'000'000;  // the least of eight digits
// Fixed notation for decimal exponents in [-4, 6), scientific outside.
constexpr int fixed_min_exponent = -4;
constexpr int fixed_end_exponent = 6;

struct digits {
  std::uint32_t value;  // exactly six digits, 100000..999999
  int exponent;         // of the first digit
};

using detail::uint128;

// Calls check(e, width) for the exponent e and the significand width of every
// finite non-zero float m * 2^e, and says whether it held for all: subnormals
// have the least e and 1 to 23 bits, normal floats 24 bits and every e above.
template <class Check>
constexpr bool for_every_float(Check check) {
  for (int width = 1; width < binary32::significand_bits; ++width)
    if (!check(binary32::lowest_bit_exponent, width)) return false;
  for (int e = binary32::lowest_bit_exponent;
       e + binary32::significand_bits - 1 <= binary32::highest_bit_exponent; ++e)
    if (!check(e, binary32::significand_bits)) return false;
  return true;
}

// floor(log10(2^p)) for the p of every float. 78913 / 2^18 lies within 2^-20
// of log10(2), so the product strays from p * log10(2) by less than 0.0002
// here: the floor differs only where p * log10(2) lies that close above an
// integer, and the check below against exact powers finds no such p.
constexpr int floor_log10_pow2(int p) { return (p * 78913) >> 18; }

// Whether 10^k <= 2^p < 10^(k+1) for k = floor_log10_pow2(p), exactly; for a
// negative p both sides are turned over: 10^-(k+1) < 2^-p <= 10^-k.
constexpr bool floor_log10_pow2_exact(int p) {
  const int k = floor_log10_pow2(p);
  detail::bignum two(1);
  detail::bignum low(1);
  detail::bignum high(1);
  two.shift_left(p >= 0 ? p : -p);
  low.multiply_pow10(p >= 0 ? k : -k - 1);
  high.multiply_pow10(p >= 0 ? k + 1 : -k);
  return p >= 0 ? compare(low, two) <= 0 && compare(two, high) < 0
                : compare(low, two) < 0 && compare(two, high) <= 0;
}
static_assert(for_every_float([](int e, int width) { return floor_log10_pow2_exact(e + width - 1); }));

// Seven digits truncated from m * 2^e * 10^k and whether anything non-zero
// lay below them. The caller picks k so that the result has seven or eight.
struct truncated {
  std::uint64_t value;
  bool sticky;
};

constexpr int uint128_bits = 128;

// The decimal exponent k = 6 - floor_log10_pow2(p) that round_to_six scales by.
constexpr int decimal_scale_for(int e, int width) {
  return significant_digits - floor_log10_pow2(e + width - 1);
}

// k reaches 51 at the smallest subnormal; 5^51 is below 2^119. The largest
// m * 5^k is about 2^127.5, at the largest subnormal (m = 2^23 - 1, k = 45):
// it still fits the 128 bits, which scaling_fits below confirms.
constexpr int max_pow5 = decimal_scale_for(binary32::lowest_bit_exponent, 1);
constexpr auto pow5_exact = [] {
  std::array<uint128, max_pow5 + 1> t{};
  t[0] = {0, 1};
  for (int i = 1; i <= max_pow5; ++i) t[i] = detail::multiply(t[i - 1], 5);
  return t;
}();
// Each entry is the exact power: no product above wrapped around.
static_assert([] {
  detail::bignum p(1);
  for (int k = 0; k <= max_pow5; ++k, p.multiply(5)) {
    detail::bignum high = p;
    high.shift_right(64);
    if (p.low64() != pow5_exact[k].low || high.low64() != pow5_exact[k].high || high.bit_length() > 64)
      return false;
  }
  return true;
}());

// The largest power of ten below 2^64.
constexpr int max_pow10 = static_cast<int>(detail::powers_of_ten.size()) - 1;
static_assert(detail::bignum::pow10_bit_length(max_pow10) <= 64);

// A float with e >= 0 is an integer m * 2^e; up to this e it fits in 64 bits.
constexpr int max_shift_in_64 = 64 - binary32::significand_bits;

// For e < 0, m * 2^e * 10^k = m * 5^k * 2^-r with r = -(e + k): k grows by
// about 0.3 for each step down of e, so r > 0 for every float below 2^24.
constexpr int right_shift_for(int e, int width) { return -(e + decimal_scale_for(e, width)); }

// The three ways of truncate_scaled below, and what each needs of every float it meets.
constexpr bool scaling_fits(int e, int width) {
  const int k = decimal_scale_for(e, width);
  if (e < 0) {
    const int r = right_shift_for(e, width);
    return k >= 0 && k <= max_pow5 && width + detail::bit_width(pow5_exact[k]) <= uint128_bits && r > 0 &&
           r < uint128_bits;
  }
  if (e <= max_shift_in_64) return k <= 0 && -k <= max_pow10 && width + e <= 64;
  return k <= 0 && width + e <= detail::bignum::max_bits;
}
static_assert(for_every_float(scaling_fits));

truncated truncate_scaled(std::uint32_t m, int e, int k) {
  if (e < 0) {
    const uint128 n = detail::multiply(pow5_exact[k], m);
    const int r = -(e + k);
    if (r >= 64) {
      const std::uint64_t below = n.high & ((std::uint64_t{1} << (r - 64)) - 1);
      return {n.high >> (r - 64), n.low != 0 || below != 0};
    }
    return {(n.low >> r) | (n.high << (64 - r)), (n.low & ((std::uint64_t{1} << r) - 1)) != 0};
  }
  if (e <= max_shift_in_64) {
    const std::uint64_t n = std::uint64_t{m} << e;
    const std::uint64_t p = detail::powers_of_ten[static_cast<std::size_t>(-k)];
    return {n / p, n % p != 0};
  }
  detail::bignum n(m);
  n.shift_left(e);
  const bool sticky = n.divide_pow10(-k);
  return {n.low64(), sticky};
}

digits round_to_six(std::uint32_t m, int e) {
  const int p = e + static_cast<int>(std::bit_width(m)) - 1;  // 2^p <= value < 2^(p+1)
  int exponent = floor_log10_pow2(p);                         // the value's decade, or one below it
  truncated t = truncate_scaled(m, e, significant_digits - exponent);
  if (t.value >= seven_digit_end) {
    t.sticky |= t.value % 10 != 0;
    t.value /= 10;
    ++exponent;
  }
  // The seventh digit and the sticky flag decide: above, below or on the tie.
  const auto last = static_cast<std::uint32_t>(t.value % 10);
  auto six = static_cast<std::uint32_t>(t.value / 10);
  if (last > 5 || (last == 5 && (t.sticky || (six & 1) != 0))) ++six;
  if (six == six_digit_end) {
    six /= 10;
    ++exponent;
  }
  return {six, exponent};
}

// The decimal exponent of the six digits lies in [floor_log10_pow2(-149),
// floor_log10_pow2(127) + 2] = [-45, 40]: the decade may be one above the
// estimate, and rounding may carry into the next one.
constexpr int max_exponent_digits = 3;
constexpr int exponent_end = 1000;  // the least magnitude of more digits
static_assert(-floor_log10_pow2(binary32::lowest_bit_exponent) < exponent_end &&
              floor_log10_pow2(binary32::highest_bit_exponent) + 2 < exponent_end);

// The longest texts: -0.000123456 or -12345.6 in fixed notation and
// -1.23456e-045 in scientific.
constexpr std::size_t longest_fixed =
    std::max(1 + 2 + (-fixed_min_exponent - 1) + significant_digits, 1 + significant_digits + 1);
constexpr std::size_t longest_scientific = 1 + significant_digits + 1 + 2 + max_exponent_digits;
static_assert(longest_fixed <= number_text::capacity && longest_scientific <= number_text::capacity);

class text_builder {
 public:
  void put(char c) {
    detail::check_index(text_.size, number_text::capacity);
    text_.chars[text_.size++] = c;
  }
  void put(std::string_view s) {
    for (char c : s) put(c);
  }
  [[nodiscard]] number_text done() const { return text_; }

 private:
  number_text text_;
};

}  // namespace

number_text format_number(float value, int exponent_digits) {
  const binary32::fields f = binary32::decode(value);
  text_builder out;
  if (!f.is_finite()) {
    if (f.fraction != 0) {
      out.put("nan");  // whatever its sign bit
      return out.done();
    }
    if (f.negative) out.put('-');
    out.put("inf");
    return out.done();
  }
  if (f.negative) out.put('-');
  if (f.significand() == 0) {
    out.put('0');
    return out.done();
  }
  const digits d = round_to_six(f.significand(), f.exponent());

  char six[significant_digits];
  std::uint32_t v = d.value;
  for (int i = significant_digits - 1; i >= 0; --i, v /= 10) six[i] = static_cast<char>('0' + v % 10);
  int kept = significant_digits;
  while (kept > 1 && six[kept - 1] == '0') --kept;

  const int x = d.exponent;
  if (x >= fixed_min_exponent && x < fixed_end_exponent) {
    if (x >= 0) {
      out.put(std::string_view(six, x + 1));
      if (kept > x + 1) {
        out.put('.');
        out.put(std::string_view(six + x + 1, kept - x - 1));
      }
    } else {
      out.put("0.");
      for (int i = -1; i > x; --i) out.put('0');
      out.put(std::string_view(six, kept));
    }
    return out.done();
  }
  out.put(six[0]);
  if (kept > 1) {
    out.put('.');
    out.put(std::string_view(six + 1, kept - 1));
  }
  out.put('e');
  out.put(x < 0 ? '-' : '+');
  const int magnitude = x < 0 ? -x : x;
  if (exponent_digits >= max_exponent_digits || magnitude >= 100)
    out.put(static_cast<char>('0' + magnitude / 100));
  out.put(static_cast<char>('0' + magnitude / 10 % 10));
  out.put(static_cast<char>('0' + magnitude % 10));
  return out.done();
}

}  // namespace console
