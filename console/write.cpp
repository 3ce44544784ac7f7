#include "write.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "bignum.hpp"

namespace console {
namespace {

constexpr int significant_digits = 6;
constexpr int mantissa_bits = 24;                   // binary32 significand, hidden bit included
constexpr std::uint32_t six_digit_end = 1'000'000;  // 999999 rounded up carries here
constexpr std::uint64_t eight_digits = 10'000'000;  // the least of eight digits
// Fixed notation for decimal exponents in [-4, 6), scientific outside.
constexpr int fixed_min_exponent = -4;
constexpr int fixed_end_exponent = 6;

struct digits {
  std::uint32_t value;  // exactly six digits, 100000..999999
  int exponent;         // of the first digit
};

// floor(log10(2^p)) for |p| < 1650: 78913 / 2^18 is log10(2) to within 2^-24.
constexpr int floor_log10_pow2(int p) { return (p * 78913) >> 18; }

// Seven digits truncated from m * 2^e * 10^k and whether anything non-zero
// lay below them. The caller picks k so that the result has seven or eight.
struct truncated {
  std::uint64_t value;
  bool sticky;
};

// Two 64-bit halves: enough for m * 5^k below, without a compiler's 128-bit type.
struct wide {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr std::uint64_t low_half = 0xffff'ffff;

// a * b for b < 2^32, when the product is known to fit in 128 bits.
constexpr wide multiply(wide a, std::uint64_t b) {
  const std::uint64_t low_low = (a.low & low_half) * b;
  const std::uint64_t low_high = (a.low >> 32) * b;
  const std::uint64_t low = low_low + (low_high << 32);
  const std::uint64_t carry = (low_high >> 32) + (low < low_low ? 1 : 0);
  return {a.high * b + carry, low};
}

// k = 6 - (decimal exponent) reaches 51 for the smallest subnormal; 5^51 is
// below 2^119, and m * 5^k stays below 2^126 for every float that has it.
constexpr int max_pow5 = 51;
constexpr auto pow5_table = [] {
  std::array<wide, max_pow5 + 1> t{};
  t[0] = {0, 1};
  for (int i = 1; i <= max_pow5; ++i) t[i] = multiply(t[i - 1], 5);
  return t;
}();

constexpr int max_pow10 = 19;  // the largest power of ten below 2^64
constexpr auto pow10_table = [] {
  std::array<std::uint64_t, max_pow10 + 1> t{};
  t[0] = 1;
  for (int i = 1; i <= max_pow10; ++i) t[i] = t[i - 1] * 10;
  return t;
}();

// A float with e >= 0 is an integer m * 2^e; up to this e it fits in 64 bits.
constexpr int max_shift_in_64 = 64 - mantissa_bits;

truncated scale(std::uint32_t m, int e, int k) {
  if (e < 0) {
    // m * 2^e * 10^k = m * 5^k * 2^(e + k), and e + k < 0 for every float
    // below 2^24 (k grows by about 0.3 for each step down of e).
    const wide n = multiply(pow5_table[k], m);  // a value below 2^24 has k >= 0
    const int r = -(e + k);
    if (r >= 64) {
      const std::uint64_t below = n.high & ((std::uint64_t{1} << (r - 64)) - 1);
      return {n.high >> (r - 64), n.low != 0 || below != 0};
    }
    return {(n.low >> r) | (n.high << (64 - r)), (n.low & ((std::uint64_t{1} << r) - 1)) != 0};
  }
  if (e <= max_shift_in_64) {
    const std::uint64_t n = std::uint64_t{m} << e;
    const std::uint64_t p = pow10_table[-k];  // an integer of 24 + e bits has k <= 0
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
  truncated t = scale(m, e, significant_digits - exponent);
  if (t.value >= eight_digits) {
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

class text_builder {
 public:
  void put(char c) { text_.chars[text_.size++] = c; }
  void put(std::string_view s) {
    for (char c : s) put(c);
  }
  [[nodiscard]] number_text done() const { return text_; }

 private:
  number_text text_;
};

}  // namespace

number_text format_number(float value, int exponent_digits) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t field = (bits >> 23) & 0xff;
  const std::uint32_t fraction = bits & 0x7f'ffff;
  text_builder out;
  if (field == 0xff) {
    if (fraction != 0) {
      out.put("nan");  // whatever its sign bit
      return out.done();
    }
    if (negative) out.put('-');
    out.put("inf");
    return out.done();
  }
  if (negative) out.put('-');
  if (field == 0 && fraction == 0) {
    out.put('0');
    return out.done();
  }
  const std::uint32_t m = field == 0 ? fraction : fraction | 0x80'0000;
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  const digits d = round_to_six(m, e);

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
  const int magnitude = x < 0 ? -x : x;  // at most 45 for a binary32
  if (exponent_digits >= 3 || magnitude >= 100) out.put(static_cast<char>('0' + magnitude / 100));
  out.put(static_cast<char>('0' + magnitude / 10 % 10));
  out.put(static_cast<char>('0' + magnitude % 10));
  return out.done();
}

int exponent_digits_from_environment() {
  const char* v = std::getenv("PRINTF_EXPONENT_DIGITS");
  return v != nullptr && (v[0] == '0' || v[0] == '1' || v[0] == '2') ? 2 : 3;
}

}  // namespace console
