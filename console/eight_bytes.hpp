#pragma once
// Byte tests for the reader: one byte at a time (white space, digits), and
// eight at once in one 64-bit word (all digits, how many digits come first,
// the number they spell, which bytes are white space). Pure functions, each
// checked at compile time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace console::detail {

// The bytes in one word, which the loops below and in runs.hpp step by.
constexpr std::ptrdiff_t word = sizeof(std::uint64_t);

// ' ', and '\t' '\n' '\v' '\f' '\r': one test for the bytes above ' ', which
// most are, and a bit of a mask for the others.
constexpr std::uint64_t space_bits = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') |
                                     (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\v') |
                                     (std::uint64_t{1} << '\f') | (std::uint64_t{1} << '\r');
constexpr bool is_space(int c) {
  return static_cast<unsigned>(c) <= ' ' && ((space_bits >> static_cast<unsigned>(c)) & 1) != 0;
}
constexpr bool is_digit(int c) { return static_cast<unsigned>(c - '0') <= 9; }
// A held byte's digit value, and more than 9 for any other byte: the loops
// over held digits test and take it at once, from the byte loaded once and
// never widened with a sign.
constexpr unsigned digit_value(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }
static_assert([] {
  for (int c = -1; c < 256; ++c) {
    if (is_space(c) != (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
      return false;
    if (is_digit(c) != (c >= '0' && c <= '9')) return false;
    if (c >= 0 && (digit_value(static_cast<char>(c)) <= 9) != is_digit(c)) return false;
    if (is_digit(c) && digit_value(static_cast<char>(c)) != static_cast<unsigned>(c - '0')) return false;
  }
  return true;
}());

// Eight bytes at once, the first in the lowest byte of the word on every
// machine: the byte tests below treat the eight alike, and the digit values
// need the order.
constexpr std::uint64_t load_eight(const char* p) {
  std::uint64_t w = 0;
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    for (int i = 0; i < word; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  } else {
    std::memcpy(&w, p, sizeof w);
  }
  return w;
}
constexpr std::uint64_t eight(char c) { return 0x0101'0101'0101'0101u * static_cast<unsigned char>(c); }
// Each byte 0x30..0x39: its high nibble is 3, and adding 6 leaves it 3.
constexpr bool all_digits(std::uint64_t w) {
  constexpr std::uint64_t high = 0xf0f0'f0f0'f0f0'f0f0u;
  return ((w & high) | (((w + eight(6)) & high) >> 4)) == eight(0x33);
}
static_assert(all_digits(load_eight("01234567")) && all_digits(load_eight("89898989")));
static_assert(!all_digits(load_eight("1234567:")) && !all_digits(load_eight("/2345678")) &&
              !all_digits(load_eight("123\xb0"
                                     "4567")));

// How many of the eight bytes, from the first on, are digits: the length of
// the run of digits the word starts with. With each
// byte's high bit cleared, adding 0x46 sets it from 0x3a up and adding 0x50
// from 0x30 up, and no sum carries into the next byte.
constexpr int digit_run(std::uint64_t w) {
  constexpr std::uint64_t high = eight(static_cast<char>(0x80));
  const std::uint64_t low7 = w & ~high;
  const std::uint64_t digit = ~w & (low7 + eight(0x50)) & ~(low7 + eight(0x46)) & high;
  return std::countr_zero(~digit & high) / 8;
}
static_assert(digit_run(load_eight("12345678")) == 8);
static_assert(digit_run(load_eight("70.5\n739")) == 2);
static_assert(digit_run(load_eight("/0123456")) == 0);
static_assert(digit_run(load_eight("09:12345")) == 2);
static_assert(digit_run(load_eight("9\xb0"
                                   "123456")) == 1);

// The number that eight digit bytes spell, the first one most significant,
// in three multiplications instead of eight. No step carries between bytes
// or halves: a byte pair becomes 10 * a + b <= 99 in the first byte, and the
// four pairs p0..p3 at bytes 0, 2, 4, 6 meet in the high half as
// p0 * 10^6 + p1 * 10^4 + p2 * 100 + p3 < 10^8 < 2^32, above a low half of at
// most p0 * 100 + p1 <= 9999.
constexpr std::uint32_t eight_digit_value(std::uint64_t w) {
  w -= eight('0');
  w = w * 10 + (w >> 8);
  constexpr std::uint64_t pairs = 0x0000'00ff'0000'00ff;  // bytes 0 and 4
  constexpr std::uint64_t first_third = 100 + (std::uint64_t{1'000'000} << 32);
  constexpr std::uint64_t second_fourth = 1 + (std::uint64_t{10'000} << 32);
  return static_cast<std::uint32_t>(((w & pairs) * first_third + ((w >> 16) & pairs) * second_fourth) >> 32);
}
static_assert(eight_digit_value(load_eight("12345678")) == 12'345'678);
static_assert(eight_digit_value(load_eight("99999999")) == 99'999'999);
static_assert(eight_digit_value(load_eight("00000000")) == 0);
static_assert(eight_digit_value(load_eight("90000009")) == 90'000'009);

// The first n of eight bytes moved to the last places behind '0's, so that
// eight_digit_value gives the number that those n digits spell.
constexpr std::uint64_t last_of_eight(std::uint64_t w, int n) {
  return n == 8 ? w : n == 0 ? eight('0') : (w << (8 * (8 - n))) | (eight('0') >> (8 * n));
}
static_assert(eight_digit_value(last_of_eight(load_eight("739\n70.5"), 3)) == 739);
static_assert(eight_digit_value(last_of_eight(load_eight("5\n123456"), 1)) == 5);
static_assert(eight_digit_value(last_of_eight(load_eight("\n1234567"), 0)) == 0);

// The values of the first n of eight bytes, digits, in their bytes and 0 in
// the others: not zero exactly where one of those digits is not zero. The
// one test, a word at a time, of whether a digit after w's
// (dropped by the fast way) is not zero.
constexpr std::uint64_t digit_bits(std::uint64_t w, int n) { return last_of_eight(w, n) - eight('0'); }
static_assert(digit_bits(load_eight("0000000x"), 7) == 0 && digit_bits(load_eight("0001\n000"), 3) == 0 &&
              digit_bits(load_eight("0001\n000"), 4) != 0 && digit_bits(load_eight("90000000"), 8) != 0);

// The high bit of each of eight bytes that is white space, and no other bit.
// With each byte's high bit cleared, adding 0x77 sets it from 0x09 up and
// adding 0x72 from 0x0e up, so the two mark '\t' '\n' '\v' '\f' '\r'; a
// byte xor ' ' plus 0x7f sets it unless the byte was ' '. No sum carries
// into the next byte, and a byte whose own high bit was set is no space.
constexpr std::uint64_t space_lanes(std::uint64_t w) {
  constexpr std::uint64_t high = eight(static_cast<char>(0x80));
  const std::uint64_t low7 = w & ~high;
  const std::uint64_t control = (low7 + eight(0x77)) & ~(low7 + eight(0x72));
  const std::uint64_t blank = ~((low7 ^ eight(' ')) + eight(0x7f));
  return (control | blank) & ~w & high;
}
// Every byte at every lane among bytes of each kind, white space or not.
static_assert([] {
  for (const char filler : {' ', '\t', '\r', '0', '\xff'}) {
    const std::uint64_t around =
        is_space(static_cast<unsigned char>(filler)) ? eight(static_cast<char>(0x80)) : 0;
    for (int lane = 0; lane < 8; ++lane) {
      const std::uint64_t byte = std::uint64_t{0xff} << (8 * lane);
      for (unsigned c = 0; c < 256; ++c) {
        const std::uint64_t w = (eight(filler) & ~byte) | (std::uint64_t{c} << (8 * lane));
        const std::uint64_t lanes =
            (around & ~byte) | (is_space(static_cast<int>(c)) ? byte & eight(static_cast<char>(0x80)) : 0);
        if (space_lanes(w) != lanes) return false;
      }
    }
  }
  return true;
}());

}  // namespace console::detail
