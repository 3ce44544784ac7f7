#pragma once
// The runs of digits of a number within one block of input: the first ones
// gathered into one integer, a few at a time or eight at once, inline where
// the scanner runs; and, out of line, what only a long number has: leading
// zeros and the digits past the kept ones a word or a block at a time, the
// kept ones after the leading ones a word at a time.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal.hpp"
#include "eight_bytes.hpp"
#include "fixed_capacity.hpp"
#include "number_scan.hpp"

namespace console::detail {

// Digits from p on, one at a time, into w = w * 10^n + their value, while
// `room` (counted down) allows; returns where it stopped: at the first byte
// that is no digit, or where the room ran out. For the few digits of a
// number's integer part, whose count the branches foresee.
[[gnu::always_inline]] inline const char* take_digits(const char* p, const char* end, std::uint64_t& w,
                                                      int& room) {
  const char* const start = p;
  const char* const stop = end - p > room ? p + room : end;
  for (unsigned d = 0; p != stop && (d = digit_value(*p)) <= 9; ++p) w = w * 10 + d;
  room -= static_cast<int>(p - start);
  return p;
}

// As take_digits, eight at a time where eight are held.
[[gnu::always_inline]] inline const char* gather_digits(const char* p, const char* end, std::uint64_t& w,
                                                        int& room) {
  constexpr std::ptrdiff_t word = sizeof(std::uint64_t);
  for (std::uint64_t eight_bytes = 0;
       room >= word && end - p >= word && all_digits(eight_bytes = load_eight(p)); p += word, room -= word)
    w = w * 100'000'000 + eight_digit_value(eight_bytes);
  return take_digits(p, end, w, room);
}

// The digits among the eight bytes from p on, which must be held, into w =
// w * 10^n + their value, with p moved past them and `room` counted down;
// returns n. No branch on how many there are: short fractions of every
// length take the same path.
[[gnu::always_inline]] inline int take_eight(const char*& p, std::uint64_t& w, int& room) {
  const std::uint64_t bytes = load_eight(p);
  const int n = leading_digits(bytes);
  w = w * powers_of_ten[static_cast<std::size_t>(n)] + eight_digit_value(last_of_eight(bytes, n));
  p += n;
  room -= n;
  return n;
}

// The largest of the bytes in [p, p + n) less '0', wrapping (0..9 for a
// digit, more for any other byte), and in `bits` those of each of them
// unless the caller knows already that one is not zero. One loop a block, in
// a form that compilers turn into vector instructions, reduced once at its
// end; lanes of their own, so that the loop keeps several vectors apart
// instead of one chain of dependent operations. It reads whole rows of
// lanes: n must be a multiple of block_lanes.
constexpr std::ptrdiff_t block_lanes = 64;
template <bool find_set>
unsigned char digit_block(const char* p, std::ptrdiff_t n, unsigned char& bits) {
  constexpr std::ptrdiff_t lanes = block_lanes;
  std::array<unsigned char, lanes> largest{};
  std::array<unsigned char, lanes> set{};
  for (std::ptrdiff_t j = 0; j < n; j += lanes)
    for (std::ptrdiff_t k = 0; k < lanes; ++k) {
      const auto v = static_cast<unsigned char>(static_cast<unsigned char>(p[j + k]) - '0');
      largest[k] = std::max(largest[k], v);
      if constexpr (find_set) set[k] |= v;
    }
  unsigned char all = 0;
  for (std::ptrdiff_t k = 0; k < lanes; ++k) {
    all = std::max(all, largest[k]);
    bits |= set[k];
  }
  return all;
}

// Blocks of digits are at least smallest_block bytes, and double while they
// hold only digits up to largest_block, so that the reduction at the end of
// each costs little; every one is a whole number of digit_block's rows.
constexpr std::ptrdiff_t smallest_block = 256;
constexpr std::ptrdiff_t largest_block = std::ptrdiff_t{16} * 1024;
static_assert(smallest_block % block_lanes == 0 && largest_block % smallest_block == 0 &&
              std::has_single_bit(std::size_t{largest_block / smallest_block}));

// Past the '0's from p on: a block, then a word, then a byte at a time.
[[gnu::noinline]] inline const char* skip_zeros(const char* p, const char* end) {
  unsigned char unused = 0;
  while (end - p >= smallest_block && digit_block<false>(p, smallest_block, unused) == 0) p += smallest_block;
  while (end - p >= std::ptrdiff_t{sizeof(std::uint64_t)} && load_eight(p) == eight('0'))
    p += sizeof(std::uint64_t);
  while (p != end && *p == '0') ++p;
  return p;
}

// Past the digits from p on, and whether one of them is not zero (or
// `nonzero` already was). This is all a long number costs beyond its kept
// digits, so it goes a block at a time. Once a block holds another byte, its
// bytes are looked at again in the smallest blocks and then a word and a
// byte at a time; being no larger than the bytes taken before it and one
// smallest block, it at most doubles what the digits of a short run cost.
[[gnu::noinline]] inline const char* skip_digits(const char* p, const char* end, bool& nonzero) {
  unsigned char set = nonzero ? 1 : 0;
  std::ptrdiff_t block = smallest_block;
  std::ptrdiff_t limit = largest_block;  // smallest_block once a block held another byte
  while (end - p >= smallest_block) {
    if (end - p < block) block = smallest_block;
    unsigned char bits = 0;
    const unsigned char largest =
        set != 0 ? digit_block<false>(p, block, bits) : digit_block<true>(p, block, bits);
    if (largest > 9) {
      if (block == smallest_block) break;
      block = limit = smallest_block;  // the same bytes again, in small blocks
      continue;
    }
    set |= bits;
    p += block;
    if (block < limit) block *= 2;
  }
  constexpr int word = sizeof(std::uint64_t);
  std::uint64_t word_set = 0;
  for (int n = word; n == word && end - p >= word; p += n) {
    const std::uint64_t bytes = load_eight(p);
    n = leading_digits(bytes);
    word_set |= digit_bits(bytes, n);
  }
  if (end - p < word)
    for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p) set |= *p != '0' ? 1 : 0;
  nonzero = set != 0 || word_set != 0;
  return p;
}

// The eight bytes of w into later[at] on, the lowest first, as load_eight
// takes them.
inline void store_eight(later_digits& later, std::size_t at, std::uint64_t w) {
  check_index(at + sizeof w - 1, later.size());
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(later.data() + at, &w, sizeof w);
  } else {
    for (std::size_t i = 0; i < sizeof w; ++i) later[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
  }
}

// A digit byte's value into later[at].
inline void keep_digit(later_digits& later, std::size_t at, char digit) {
  check_index(at, std::size_t{decimal::later_digits});
  later[at] = static_cast<std::uint8_t>(digit_value(digit));
}

// Keeps the digits from p on as later digits, until a byte that is no digit
// or until m holds max_digits: their values into `later` and whether one is
// not zero into the dropped flag. Whole words of digits first, then the
// digits among one more word, then, near the block's end, one at a time.
inline const char* keep_later_digits(const char* p, const char* end, mantissa_digits& m,
                                     later_digits& later) {
  constexpr int word = sizeof(std::uint64_t);
  const auto at = [&m] { return static_cast<std::size_t>(m.places - decimal::significand_digits); };
  std::uint64_t values = 0;  // of the digits kept, or-ed together
  for (std::uint64_t bytes = 0;
       m.places <= decimal::max_digits - word && end - p >= word && all_digits(bytes = load_eight(p));
       p += word, m.places += word) {
    store_eight(later, at(), bytes - eight('0'));
    values |= bytes - eight('0');
  }
  if (m.places < decimal::max_digits && end - p >= word) {
    const std::uint64_t bytes = load_eight(p);
    const int n = std::min(leading_digits(bytes), decimal::max_digits - m.places);
    // All eight bytes, the n digits among them: the array has room for them.
    store_eight(later, at(), bytes - eight('0'));
    values |= digit_bits(bytes, n);
    m.places += n;
    p += n;
  } else {
    for (; p != end && m.places < decimal::max_digits && is_digit(static_cast<unsigned char>(*p));
         ++p, ++m.places) {
      keep_digit(later, at(), *p);
      values |= digit_value(*p);
    }
  }
  m.leading.dropped |= values != 0;
  return p;
}

// The digits from p on once w has all its places filled, to the first byte
// that is no digit or the block's end: the places that leading zeros took
// freed for the digits that count, then the leading digits, the kept ones
// and the dropped ones, each changing the exponent and the flags as the
// decimal says.
[[gnu::always_inline]] inline const char* take_long_digits(const char* p, const char* const end,
                                                           mantissa_digits& m, bool after_point,
                                                           later_digits& later) {
  constexpr int leading = decimal::significand_digits;
  if (m.leading.w < powers_of_ten[std::size_t{leading} - 1]) {
    m.zeros_freed = true;
    m.places = m.count();
  }
  while (p != end && is_digit(static_cast<unsigned char>(*p))) {
    const char* const start = p;
    if (m.places < leading) {
      if (m.leading.w == 0) p = skip_zeros(p, end);
      int room = leading - m.places;
      p = gather_digits(p, end, m.leading.w, room);
      m.places = leading - room;
      if (after_point) m.exponent -= p - start;
    } else if (m.places < decimal::max_digits) {
      p = keep_later_digits(p, end, m, later);
      if (after_point) m.exponent -= p - start;
    } else {
      bool nonzero = m.sticky;
      p = skip_digits(p, end, nonzero);
      m.sticky = nonzero;
      m.leading.dropped |= nonzero;
      if (!after_point) m.exponent += p - start;
    }
  }
  return p;
}

}  // namespace console::detail
