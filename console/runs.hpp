#pragma once
// Runs of bytes within the bytes at hand, for the scanner: white space
// before a number; the first digits gathered into w, a few at a time or
// eight at once, inline where the scanner runs; and, out of line, what only
// a long number has: leading zeros and the digits past the kept ones a word
// or a block at a time, the kept ones after w's a word at a time.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal.hpp"
#include "eight_bytes.hpp"
#include "fixed_capacity.hpp"
#include "powers_of_ten.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <cpuid.h>
#endif

namespace console::detail {

// ---- blocks of bytes tested at once ----

// The largest of lane(c) over the bytes c of [p, p + n): one loop a block, in
// a form that compilers turn into vector instructions, reduced once at its
// end; 64 lanes of their own, so that the loop keeps several vectors apart
// instead of one chain of dependent operations. n is a whole number of rows
// of lanes.
constexpr std::ptrdiff_t row = 64;
template <class Lane>
[[gnu::always_inline]] constexpr unsigned char block_largest(const char* p, std::ptrdiff_t n, Lane lane) {
  std::array<unsigned char, row> largest{};
  // One row a turn with Clang: where n is known, Clang 14 unrolls this loop
  // and keeps the lanes in memory, and long white space took 3x to 4x the
  // time (reader_bench's long_space 10-14 GB/s against 38-46, long_blank
  // 15-18 against 69-75, with AVX2). GCC 12, told the same, made long_space
  // 0.95x as fast.
#if defined(__clang__)
#pragma clang loop unroll(disable)
#endif
  for (std::ptrdiff_t j = 0; j < n; j += row)
    for (std::ptrdiff_t k = 0; k < row; ++k)
      largest[k] = std::max(largest[k], lane(static_cast<unsigned char>(p[j + k])));
  unsigned char all = 0;
  for (const unsigned char l : largest) all = std::max(all, l);
  return all;
}

// A byte less '0', wrapping: 0..9 for a digit, more for any other byte.
constexpr unsigned char digit_lane(unsigned char c) { return static_cast<unsigned char>(c - '0'); }
// Zero for ' ' and for '\t' '\n' '\v' '\f' '\r', 9 to 13: the byte less 9,
// wrapping, then less 4, saturating, and the least of that and the byte
// xor ' '.
constexpr unsigned char space_lane(unsigned char c) {
  const auto from_tab = static_cast<unsigned char>(c - '\t');
  constexpr unsigned char controls = '\r' - '\t';
  return std::min(static_cast<unsigned char>(c ^ ' '),
                  static_cast<unsigned char>(from_tab > controls ? from_tab - controls : 0));
}
// Zero for ' ' alone, the byte of most long runs of white space: two
// operations a vector, the byte xor ' ' and the largest so far, where
// space_lane takes five.
constexpr unsigned char blank_lane(unsigned char c) { return static_cast<unsigned char>(c ^ ' '); }
static_assert([] {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if ((space_lane(b) == 0) != is_space(c) || (blank_lane(b) == 0) != (c == ' ') ||
        (digit_lane(b) <= 9) != is_digit(c) || (digit_lane(b) == 0) != (c == '0'))
      return false;
  }
  return true;
}());

// White space is skipped whole blocks at a time once a run is long.
constexpr std::ptrdiff_t space_block = 512;
static_assert(space_block % row == 0);

// Past the whole blocks from p on that are white space, up to end: while
// they are spaces alone, by blank_lane, then, from the first block that
// holds another byte, by space_lane. Most long white space is spaces alone:
// 100 MiB of them from a file take 0.92x the time that the test of all
// white space took on every block (whole runs of power, side by side, one
// core), and 8 MiB in memory 0.67x (reader_bench's long_blank, GCC 12,
// AVX2). A run of other white space pays for one block tested twice.
[[gnu::always_inline]] constexpr const char* skip_space_blocks(const char* p, const char* end) {
  while (end - p >= space_block && block_largest(p, space_block, blank_lane) == 0) p += space_block;
  while (end - p >= space_block && block_largest(p, space_block, space_lane) == 0) p += space_block;
  return p;
}

// Blocks of digits are at least smallest_block bytes, and double while they
// pass up to largest_block, so that the reduction at the end of each costs
// little; every one is a whole number of rows.
constexpr std::ptrdiff_t smallest_block = 256;
constexpr std::ptrdiff_t largest_block = std::ptrdiff_t{16} * 1024;
static_assert(smallest_block % row == 0 && largest_block % smallest_block == 0 &&
              std::has_single_bit(std::size_t{largest_block / smallest_block}));

// Past the whole blocks from p on whose digit lanes are all `most` or below
// (9 for digits, 0 for '0's alone), up to end, with the largest of those
// lanes into `largest`: blocks that double while they pass, then, from the
// first that fails or does not fit, the smallest blocks, which look at the
// bytes of that one a second time; it being no larger than the bytes passed
// before it and one smallest block, that at most doubles what a run costs.
// Two loops, not one that goes back to the smallest blocks: of that one
// Clang 14 kept the lanes in memory (long_digits 19-20 GB/s against 68-92).
[[gnu::always_inline]] inline const char* skip_digit_blocks(const char* p, const char* end,
                                                            unsigned char most, unsigned char& largest) {
  std::ptrdiff_t block = smallest_block;
  for (unsigned char m = 0; end - p >= block && (m = block_largest(p, block, digit_lane)) <= most;) {
    largest = std::max(largest, m);
    p += block;
    if (block < largest_block) block *= 2;
  }
  for (unsigned char m = 0;
       end - p >= smallest_block && (m = block_largest(p, smallest_block, digit_lane)) <= most;
       p += smallest_block)
    largest = std::max(largest, m);
  return p;
}

// The same block loops compiled for 32-byte vectors where the processor has
// them (AVX2 on x86-64, asked at run time): a byte test has no digits to
// change. In memory, twice the bytes a second on long white space (24-28
// GB/s to 48 GB/s, reader_bench's long_space with GCC 12) and 1.36x on the
// dropped digits of a long number (60 GB/s to 81 GB/s, long_digits). From a
// file the system's copy takes most of the time: 100 MiB of digits take
// 0.97x the time, of leading zeros 0.98x (whole runs of power, one core).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
[[gnu::target("avx2")]] inline const char* skip_space_blocks_avx2(const char* p, const char* end) {
  return skip_space_blocks(p, end);
}
[[gnu::target("avx2")]] inline const char* skip_digit_blocks_avx2(const char* p, const char* end,
                                                                  unsigned char most,
                                                                  unsigned char& largest) {
  return skip_digit_blocks(p, end, most, largest);
}
// Asked with cpuid at the first run of a block or more, and only then:
// __builtin_cpu_supports would link in libgcc's constructor, which asks at
// every start, and a cpuid traps to the hypervisor on a virtual machine.
// Without that start-up step a whole run of power (2 and 10 from a file,
// static PIE) takes 0.91x the time, side by side with the build that had
// it. AVX2 needs the processor's flag and the system's saving of the
// 256-bit registers (XCR0 bits 1 and 2).
inline bool ask_avx2() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0 = 0;
  unsigned high = 0;
  asm("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
  if ((xcr0 & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}
// Kept constant-initialized: a static set up at its first use would have a
// guard, which pulls the C++ runtime's exception support into a static
// link. Relaxed, as every thread that asks finds the same answer.
inline bool has_avx2() {
  static constinit std::atomic<signed char> known{-1};
  signed char answer = known.load(std::memory_order_relaxed);
  if (answer < 0) {
    answer = ask_avx2() ? 1 : 0;
    known.store(answer, std::memory_order_relaxed);
  }
  return answer != 0;
}
#else
inline const char* skip_space_blocks_avx2(const char* p, const char* end) {
  return skip_space_blocks(p, end);
}
inline const char* skip_digit_blocks_avx2(const char* p, const char* end, unsigned char most,
                                          unsigned char& largest) {
  return skip_digit_blocks(p, end, most, largest);
}
inline bool has_avx2() { return false; }
#endif

// skip_digit_blocks with the widest vectors the processor has; the first
// call asks it, so callers come here only with a block or more at hand.
[[gnu::always_inline]] inline const char* pass_digit_blocks(const char* p, const char* end,
                                                            unsigned char most, unsigned char& largest) {
  return has_avx2() ? skip_digit_blocks_avx2(p, end, most, largest)
                    : skip_digit_blocks(p, end, most, largest);
}

// ---- white space ----

// The first byte in [p, end) that is no white space, or end, from a byte
// after the first of a run: eight bytes at a time while eight remain, whole
// blocks at a time once eight were white space, then one byte at a time.
// Where eight hold another byte, the first of them is found in the word.
[[gnu::noinline]] constexpr const char* skip_space_run(const char* p, const char* end) {
  constexpr std::uint64_t high = eight(static_cast<char>(0x80));
  while (end - p >= word) {
    const std::uint64_t spaces = space_lanes(load_eight(p));
    if (spaces != high) return p + std::countr_zero(~spaces & high) / 8;
    p += word;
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

// The first byte in [p, end) that is no white space, or end. Most white
// space between numbers is a byte or two, tested one at a time.
[[gnu::always_inline]] constexpr const char* skip_spaces(const char* p, const char* end) {
  // The line end or space that the last number stopped at, passed on a
  // branch that guesses right: a conditional move would make the address of
  // the next load, and so each number's start, wait for this byte to be
  // loaded and tested. Clang 14 forms one, even where told the branch is
  // likely: kept on the branch, its code is 8% faster on short numbers
  // (side by side, one binary; GCC 12's the same either way).
  if (p != end && is_space(static_cast<unsigned char>(*p))) p = kept_on_a_branch(p + 1);
  if (p == end || !is_space(static_cast<unsigned char>(*p))) return p;
  return skip_space_run(p + 1, end);
}
static_assert([] {
  constexpr const char* texts[] = {
      "", " ", "7", " \t\n\v\f\r 7", "        x", "       \r\n", "\n\n\n\n\n\n\n\n\n"};
  for (const char* t : texts) {
    const char* end = t;
    while (*end != '\0') ++end;
    const char* n = t;
    while (n != end && is_space(static_cast<unsigned char>(*n))) ++n;
    if (skip_spaces(t, end) != n) return false;
  }
  return true;
}());

// ---- digits ----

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
  for (std::uint64_t bytes = 0; room >= word && end - p >= word && all_digits(bytes = load_eight(p));
       p += word, room -= word)
    w = w * 100'000'000 + eight_digit_value(bytes);
  return take_digits(p, end, w, room);
}

// The digits among the eight bytes from p on, which must be held, into w =
// w * 10^n + their value, with p moved past them and `room` counted down;
// returns n. No branch on how many there are: short fractions of every
// length take the same path.
[[gnu::always_inline]] inline int take_eight(const char*& p, std::uint64_t& w, int& room) {
  const std::uint64_t bytes = load_eight(p);
  const int n = digit_run(bytes);
  w = w * powers_of_ten[static_cast<std::size_t>(n)] + eight_digit_value(last_of_eight(bytes, n));
  p += n;
  room -= n;
  return n;
}

// Past the '0's from p on: blocks, then a word, then a byte at a time.
[[gnu::noinline]] inline const char* skip_zeros(const char* p, const char* end) {
  unsigned char largest = 0;
  if (end - p >= smallest_block) p = pass_digit_blocks(p, end, 0, largest);
  while (end - p >= word && load_eight(p) == eight('0')) p += word;
  while (p != end && *p == '0') ++p;
  return p;
}

// Past the digits from p on, and whether one of them is not zero (or
// `nonzero` already was). This is all a long number costs beyond its kept
// digits, so it goes a block at a time: a block of digits alone has its
// largest lane at 9 or below, and a digit in it that is not zero exactly
// where that is above 0; then a word and a byte at a time.
[[gnu::noinline]] inline const char* skip_digits(const char* p, const char* end, bool& nonzero) {
  unsigned char largest_digit = nonzero ? 1 : 0;
  if (end - p >= smallest_block) p = pass_digit_blocks(p, end, 9, largest_digit);
  std::uint64_t word_set = 0;
  for (int n = word; n == word && end - p >= word; p += n) {
    const std::uint64_t bytes = load_eight(p);
    n = digit_run(bytes);
    word_set |= digit_bits(bytes, n);
  }
  if (end - p < word)
    for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p) word_set |= *p != '0' ? 1 : 0;
  nonzero = largest_digit != 0 || word_set != 0;
  return p;
}

// The eight bytes of v into d.later[at] on, the lowest first, as load_eight
// takes them.
inline void store_eight(decimal& d, std::size_t at, std::uint64_t v) {
  check_index(at + word - 1, d.later.size());
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(d.later.data() + at, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) d.later[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// A digit byte's value into d.later[at].
inline void keep_digit(decimal& d, std::size_t at, char digit) {
  check_index(at, std::size_t{decimal::max_later});
  d.later[at] = static_cast<std::uint8_t>(digit_value(digit));
}

// Keeps the digits from p on as later digits, until a byte that is no digit
// or until d holds max_digits: their values into d.later and whether one is
// not zero into the dropped flag. Whole words of digits first, then the
// digits among one more word, then, near the end of the bytes at hand, one
// at a time.
[[gnu::always_inline]] inline const char* keep_later_digits(const char* p, const char* end, decimal& d) {
  const auto at = [&d] { return static_cast<std::size_t>(d.places - decimal::w_digits); };
  std::uint64_t values = 0;  // of the digits kept, or-ed together
  for (std::uint64_t bytes = 0;
       d.places <= decimal::max_digits - word && end - p >= word && all_digits(bytes = load_eight(p));
       p += word, d.places += word) {
    store_eight(d, at(), bytes - eight('0'));
    values |= bytes - eight('0');
  }
  if (d.places < decimal::max_digits && end - p >= word) {
    const std::uint64_t bytes = load_eight(p);
    const int n = std::min(digit_run(bytes), decimal::max_digits - d.places);
    // All eight bytes, the n digits among them: the array has room for them.
    store_eight(d, at(), bytes - eight('0'));
    values |= digit_bits(bytes, n);
    d.places += n;
    p += n;
  } else {
    for (; p != end && d.places < decimal::max_digits && is_digit(static_cast<unsigned char>(*p));
         ++p, ++d.places) {
      keep_digit(d, at(), *p);
      values |= digit_value(*p);
    }
  }
  d.dropped |= values != 0;
  return p;
}

// The digits from p on once w has all its places filled, to the first byte
// that is no digit or the end of the bytes at hand: the places that leading
// zeros took freed for the digits that count (`zeros_freed` then set), then
// the digits into w, the kept ones and the dropped ones. The exponent of w's
// last place moves as decimal.hpp says: down by a digit into w after the
// point, up by one past w's before it.
[[gnu::always_inline]] inline const char* take_long_digits(const char* p, const char* const end, decimal& d,
                                                           bool after_point, bool& zeros_freed) {
  if (d.w < powers_of_ten[std::size_t{decimal::w_digits} - 1]) {
    zeros_freed = true;
    d.places = d.count();
  }
  while (p != end && is_digit(static_cast<unsigned char>(*p))) {
    const char* const start = p;
    if (d.places < decimal::w_digits) {
      if (d.w == 0) p = skip_zeros(p, end);
      int room = decimal::w_digits - d.places;
      p = gather_digits(p, end, d.w, room);
      d.places = decimal::w_digits - room;
      if (after_point) d.exponent -= p - start;
      continue;
    }
    if (d.places < decimal::max_digits) {
      p = keep_later_digits(p, end, d);
    } else {
      bool nonzero = d.sticky;
      p = skip_digits(p, end, nonzero);
      d.sticky = nonzero;
      d.dropped |= nonzero;
    }
    if (!after_point) d.exponent += p - start;
  }
  return p;
}

}  // namespace console::detail
