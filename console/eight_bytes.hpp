#pragma once
// Byte tests for the reader: one byte at a time (white space, digits), and
// eight at once in one 64-bit word (all digits, how many leading digits, the
// number they spell). Pure functions, each checked at compile time.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace console::detail {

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
  for (int c = -1; c < 256; ++c)
    if (is_space(c) != (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
      return false;
  return true;
}());

// Eight bytes at once, the first in the lowest byte of the word on every
// machine: the byte tests below treat the eight alike, and the digit values
// need the order.
constexpr std::uint64_t load_eight(const char* p) {
  std::uint64_t w = 0;
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    for (int i = 0; i < 8; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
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

// How many of the eight bytes, from the first on, are digits. With each
// byte's high bit cleared, adding 0x46 sets it from 0x3a up and adding 0x50
// from 0x30 up, and no sum carries into the next byte.
constexpr int leading_digits(std::uint64_t w) {
  constexpr std::uint64_t high = eight(static_cast<char>(0x80));
  const std::uint64_t low7 = w & ~high;
  const std::uint64_t digit = ~w & (low7 + eight(0x50)) & ~(low7 + eight(0x46)) & high;
  return std::countr_zero(~digit & high) / 8;
}
static_assert(leading_digits(load_eight("12345678")) == 8);
static_assert(leading_digits(load_eight("70.5\n739")) == 2);
static_assert(leading_digits(load_eight("/0123456")) == 0);
static_assert(leading_digits(load_eight("09:12345")) == 2);
static_assert(leading_digits(load_eight("9\xb0"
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
// one test, a word at a time, of whether a digit after the leading ones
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

// Whether the block of space_block bytes at p is all white space: one byte
// test a lane, in a form that compilers turn into vector instructions, with
// lanes of their own so that no chain of dependent operations forms, and one
// reduction at the end.
constexpr std::ptrdiff_t space_block = 512;
[[gnu::always_inline]] constexpr bool all_space_block(const char* p) {
  constexpr std::ptrdiff_t lanes = 64;
  static_assert(space_block % lanes == 0);
  std::array<unsigned char, lanes> other{};
  for (std::ptrdiff_t j = 0; j < space_block; j += lanes)
    for (std::ptrdiff_t k = 0; k < lanes; ++k) {
      // Zero for ' ', and zero for '\t' '\n' '\v' '\f' '\r', 9 to 13: the
      // byte less 9, wrapping, then less 4, saturating.
      const auto c = static_cast<unsigned char>(p[j + k]);
      const auto not_blank = static_cast<unsigned char>(c ^ ' ');
      const auto from_tab = static_cast<unsigned char>(c - '\t');
      constexpr unsigned char controls = '\r' - '\t';
      const auto not_control = static_cast<unsigned char>(from_tab > controls ? from_tab - controls : 0);
      other[k] = std::max(other[k], std::min(not_blank, not_control));
    }
  unsigned char any = 0;
  for (const unsigned char o : other) any = std::max(any, o);
  return any == 0;
}

// Whether the block of space_block bytes at p is all ' ': the one white
// space byte of a long run, mostly, and a test of two vector operations a
// lane (an xor and an or) where the full one takes five.
[[gnu::always_inline]] constexpr bool all_blank_block(const char* p) {
  std::uint64_t other = 0;
  for (std::ptrdiff_t j = 0; j < space_block; j += 8) other |= load_eight(p + j) ^ eight(' ');
  return other == 0;
}

// Past the whole blocks from p on that are white space, up to end: tested
// for ' ' alone while they hold nothing else, then for every white space
// byte.
[[gnu::always_inline]] constexpr const char* skip_space_blocks(const char* p, const char* end) {
  while (end - p >= space_block && all_blank_block(p)) p += space_block;
  while (end - p >= space_block && all_space_block(p)) p += space_block;
  return p;
}
// The same loops compiled for 32-byte vectors where the processor has them
// (AVX2 on x86-64, asked at run time): half the instructions a block. A
// byte test has no digits to change.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
[[gnu::target("avx2")]] inline const char* skip_space_blocks_avx2(const char* p, const char* end) {
  return skip_space_blocks(p, end);
}
inline bool has_avx2() { return __builtin_cpu_supports("avx2"); }
#else
inline const char* skip_space_blocks_avx2(const char* p, const char* end) {
  return skip_space_blocks(p, end);
}
inline bool has_avx2() { return false; }
#endif

// The first byte in [p, end) that is no white space, or end. Most white
// space between numbers is a byte or two, tested one at a time; a longer
// run goes on eight bytes at a time while eight remain, whole blocks at a
// time once eight were white space, then one byte at a time. Where eight
// hold another byte, the first of them is found in the word.
[[gnu::noinline]] constexpr const char* skip_space_run(const char* p, const char* end) {
  constexpr std::uint64_t high = eight(static_cast<char>(0x80));
  while (end - p >= 8) {
    const std::uint64_t spaces = space_lanes(load_eight(p));
    if (spaces != high) return p + std::countr_zero(~spaces & high) / 8;
    p += 8;
    if (end - p >= space_block)
      p = !std::is_constant_evaluated() && has_avx2() ? skip_space_blocks_avx2(p, end)
                                                      : skip_space_blocks(p, end);
  }
  while (p != end && is_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}
// p as it stands, through an empty asm statement that the compiler cannot
// look into: it keeps the branch to where this is called, where it would
// move p by a conditional move instead. GNU asm only (GCC and Clang); other
// compilers take p as it is.
[[gnu::always_inline]] constexpr const char* kept_on_a_branch(const char* p) {
#if defined(__GNUC__)
  if (!std::is_constant_evaluated()) asm("" : "+r"(p));
#endif
  return p;
}

[[gnu::always_inline]] constexpr const char* skip_spaces(const char* p, const char* end) {
  // The line end or space that the last number stopped at, passed on a
  // branch that guesses right: a conditional move would make the address of
  // the next load, and so each number's start, wait for this byte to be
  // loaded and tested. Clang 14 forms one, even where told the branch is likely.
  if (p != end && is_space(static_cast<unsigned char>(*p))) p = kept_on_a_branch(p + 1);
  if (p == end || !is_space(static_cast<unsigned char>(*p))) return p;
  return skip_space_run(p + 1, end);
}
static_assert([] {
  constexpr std::string_view texts[] = {
      "", " ", "7", " \t\n\v\f\r 7", "        x", "       \r\n", "\n\n\n\n\n\n\n\n\n"};
  for (const std::string_view t : texts) {
    std::size_t n = 0;
    while (n < t.size() && is_space(static_cast<unsigned char>(t[n]))) ++n;
    if (skip_spaces(t.data(), t.data() + t.size()) != t.data() + n) return false;
  }
  return true;
}());

}  // namespace console::detail
