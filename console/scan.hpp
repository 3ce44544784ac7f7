#pragma once
// Scanning a number: white space, a sign, digits with a point among them and
// an exponent, taken from any source one byte at a time (or in place, from a
// source that holds bytes) with a fixed amount of state whatever the length
// of the input, and converted to the nearest float.

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "binary32.hpp"
#include "decimal.hpp"
#include "to_float.hpp"

namespace console {

// Shared by all reads of a run; neither flag is ever cleared.
struct input_state {
  bool failed = false;
  bool at_end = false;
};

namespace detail {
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

// A source may also offer std::string_view buffered(): the bytes from the
// next one on that it already holds (it never reads to give them), and
// void skip(n) to move past n of those. Long runs of white space or digits are
// then scanned in place instead of one call pair per byte.
template <class Source>
concept buffered_source = requires(Source& in, std::size_t n) {
  { in.buffered() } -> std::convertible_to<std::string_view>;
  in.skip(n);
};

struct run {
  std::int64_t length;
  int next;  // the byte after the run, as peek() gives it
};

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

constexpr std::uint64_t pow10_upto_eight[] = {1,       10,        100,        1'000,      10'000,
                                              100'000, 1'000'000, 10'000'000, 100'000'000};

// Takes bytes for as long as keep(byte) holds. keep sees each byte once, in
// order, and the byte that stops the run is left as the next one. From a
// buffered source, keep_eight(word) may first take eight held bytes at once:
// it holds only if keep would hold for all eight, and then stands for those
// eight calls.
template <class Source, class Keep, class KeepEight>
run take_run(Source& in, int c, Keep keep, KeepEight keep_eight) {
  run r{0, c};
  if constexpr (buffered_source<Source>) {
    while (r.next >= 0 && keep(r.next)) {
      const std::string_view held = in.buffered();  // starts with r.next
      const std::size_t n = held.size();
      std::size_t i = 1;
      for (;;) {
        while (n - i >= sizeof(std::uint64_t) && keep_eight(load_eight(held.data() + i))) i += 8;
        if (i == n || !keep(static_cast<unsigned char>(held[i]))) break;
        ++i;
      }
      in.skip(i);
      r.length += static_cast<std::int64_t>(i);
      r.next = i < n ? static_cast<unsigned char>(held[i]) : in.peek();
    }
  } else {
    while (r.next >= 0 && keep(r.next)) {
      ++r.length;
      in.bump();
      r.next = in.peek();
    }
  }
  return r;
}

// The largest of the bytes in [p, p + n) less '0', wrapping (0..9 for a
// digit, more for any other byte), and in `bits` those of each of them
// unless the caller knows already that one is not zero. One loop a block, in
// a form that compilers turn into vector instructions, reduced once at its end.
template <bool find_set>
unsigned char digit_block(const char* p, std::ptrdiff_t n, unsigned char& bits) {
  // Lanes of their own, so that the loop keeps several vectors apart instead
  // of one chain of dependent operations.
  constexpr std::ptrdiff_t lanes = 64;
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

// Takes the digits past the kept ones, from c on: they count, and whether
// one of them is not zero. This is all a long number costs beyond its first
// digits, so from a buffered source it goes a block at a time. A block that
// holds only digits doubles the next one, up to largest_block, so that the
// reduction at the end of each costs little. Once a block holds another
// byte, its bytes are looked at again in the smallest blocks and then one by
// one; being no larger than the bytes taken before it and one smallest
// block, it at most doubles what the digits of a short run cost.
template <class Source>
run drop_digits(Source& in, int c, bool& nonzero) {
  if constexpr (buffered_source<Source>) {
    constexpr std::ptrdiff_t smallest_block = 256;
    constexpr std::ptrdiff_t largest_block = std::ptrdiff_t{16} * 1024;
    static_assert(largest_block % smallest_block == 0 &&
                  std::has_single_bit(std::size_t{largest_block / smallest_block}));
    run r{0, c};
    while (is_digit(r.next)) {
      const std::string_view held = in.buffered();  // starts with r.next
      const char* const begin = held.data();
      const char* const end = begin + held.size();
      const char* p = begin;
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
      nonzero |= set != 0;
      for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p) nonzero |= *p != '0';
      const auto n = static_cast<std::size_t>(p - begin);
      in.skip(n);
      r.length += static_cast<std::int64_t>(n);
      r.next = p != end ? static_cast<unsigned char>(*p) : in.peek();
    }
    return r;
  } else {
    return take_run(
        in, c,
        [&nonzero](int b) {
          if (!is_digit(b)) return false;
          nonzero |= b != '0';
          return true;
        },
        [](std::uint64_t) { return false; });
  }
}

// The significant digits of a number as the reader gathers them: all kept
// ones in the decimal for the exact way, and for the fast way the first
// significand_digits of them as one integer, with whether any later kept one
// is not zero.
struct significand {
  std::uint64_t leading = 0;
  bool later_nonzero = false;
};

// Keeps digits from c on, until a byte that is no digit or until the decimal
// holds max_digits, and returns how many it took and the byte after them.
// From a buffered source it takes the digits among eight held bytes at once,
// stopping at the end of the first significand_digits.
template <class Source>
run keep_digits(Source& in, int c, decimal& d, significand& s) {
  constexpr int word = sizeof(std::uint64_t);
  run r{0, c};
  while (is_digit(r.next) && d.count < decimal::max_digits) {
    if constexpr (buffered_source<Source>) {
      const std::string_view held = in.buffered();  // starts with r.next
      if (held.size() >= word) {
        const std::uint64_t w = load_eight(held.data());
        int n = std::min(leading_digits(w), decimal::max_digits - d.count);
        if (d.count < decimal::significand_digits) n = std::min(n, decimal::significand_digits - d.count);
        const std::uint64_t last = last_of_eight(w, n);
        if (d.count < decimal::significand_digits)
          s.leading = s.leading * pow10_upto_eight[n] + eight_digit_value(last);
        else
          s.later_nonzero |= last != eight('0');
        // All eight bytes where they fit, the n digits among them: the bytes
        // past the count are never read.
        if (d.count <= decimal::max_digits - word) {
          const std::uint64_t values = w - eight('0');
          for (int k = 0; k < word; ++k) d.digits[d.count + k] = static_cast<std::uint8_t>(values >> (8 * k));
        } else {
          for (int k = 0; k < n; ++k) d.digits[d.count + k] = static_cast<std::uint8_t>(held[k] - '0');
        }
        d.count += n;
        in.skip(static_cast<std::size_t>(n));
        r.length += n;
        const auto taken = static_cast<std::size_t>(n);
        r.next = taken < held.size() ? static_cast<unsigned char>(held[taken]) : in.peek();
        continue;
      }
    }
    const int digit = r.next - '0';
    if (d.count < decimal::significand_digits)
      s.leading = s.leading * 10 + static_cast<unsigned>(digit);
    else
      s.later_nonzero |= digit != 0;
    d.digits[d.count++] = static_cast<std::uint8_t>(digit);
    ++r.length;
    in.bump();
    r.next = in.peek();
  }
  return r;
}

// Digits from p on, one at a time, into w = w * 10^n + their value, while
// `room` (counted down) allows; returns where it stopped: at the first byte
// that is no digit, or where the room ran out. For the few digits of a
// number's integer part or exponent, whose count the branches foresee.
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
// returns n. No branch on how many there are: short numbers of every length
// take the same path.
[[gnu::always_inline]] inline int take_eight(const char*& p, std::uint64_t& w, int& room) {
  const std::uint64_t bytes = load_eight(p);
  const int n = leading_digits(bytes);
  w = w * pow10_upto_eight[n] + eight_digit_value(last_of_eight(bytes, n));
  p += n;
  room -= n;
  return n;
}

// Whether a digit in [p, stop), all digits, is not zero.
inline bool any_nonzero(const char* p, const char* stop) {
  constexpr std::ptrdiff_t word = sizeof(std::uint64_t);
  bool nonzero = false;
  for (; stop - p >= word; p += word) nonzero |= load_eight(p) != eight('0');
  for (; p != stop; ++p) nonzero |= *p != '0';
  return nonzero;
}

// The first significand_digits significant digits of the digits in [first,
// point) and [fraction, last) as one integer, from a first non-zero digit at
// `first`, and whether any digit after them is not zero.
struct leading_significand {
  std::uint64_t w;
  bool dropped;
};
inline leading_significand significand_of(const char* first, const char* point, const char* fraction,
                                          const char* last) {
  leading_significand s{0, false};
  int room = decimal::significand_digits;
  const auto take = [&](const char* p, const char* stop) {
    p = gather_digits(p, stop, s.w, room);
    s.dropped |= any_nonzero(p, stop);
  };
  if (first < point) take(first, point);
  take(std::max(first, fraction), last);
  return s;
}

// Past the digits from p on, and whether one of them is not zero.
inline const char* skip_digits(const char* p, const char* end, bool& nonzero) {
  constexpr int word = sizeof(std::uint64_t);
  std::uint64_t set = 0;  // the bits of every digit past '0'
  while (end - p >= word) {
    const std::uint64_t bytes = load_eight(p);
    const int n = leading_digits(bytes);
    set |= last_of_eight(bytes, n) - eight('0');
    p += n;
    if (n < word) break;
  }
  if (end - p < word)
    for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p)
      set |= static_cast<unsigned char>(*p - '0');
  nonzero |= set != 0;
  return p;
}

// The digits of a number from `digits` on, when they are more than
// significand_digits with their leading zeros: where they end, and the value
// as w * 10^scale plus a little if dropped. The first significand_digits of
// them are in `gathered`, and they end at `stop`, in the fraction that starts
// at `fraction` or, for nullptr, before the point.
struct long_mantissa {
  const char* last;
  std::uint64_t w;
  std::int64_t scale;
  bool dropped;
};
inline long_mantissa take_long_mantissa(const char* digits, const char* stop, const char* fraction,
                                        const char* end, std::uint64_t gathered) {
  if (*digits != '0' && (*digits != '.' || digits[1] != '0')) {
    // No leading zero: the gathered digits are the first significant ones.
    long_mantissa m{stop, gathered, 0, false};
    if (fraction == nullptr) {
      const char* const point = skip_digits(stop, end, m.dropped);
      m.scale = point - stop;
      m.last = point;
      if (point != end && *point == '.') m.last = skip_digits(point + 1, end, m.dropped);
    } else {
      m.last = skip_digits(stop, end, m.dropped);
      m.scale = fraction - stop;
    }
    return m;
  }
  bool unused = false;
  const char* const point = skip_digits(digits, end, unused);
  const char* after_point = point;
  const char* last = point;
  if (point != end && *point == '.') last = skip_digits(after_point = point + 1, end, unused);
  const char* first = digits;  // the first significant digit, if any
  std::ptrdiff_t significant = (point - digits) + (last - after_point);
  for (; first != last && (*first == '0' || *first == '.'); ++first) significant -= *first == '0' ? 1 : 0;
  const leading_significand s = significand_of(first, point, after_point, last);
  return {last, s.w,
          (after_point - last) + std::max<std::ptrdiff_t>(significant - decimal::significand_digits, 0),
          s.dropped};
}

// The rest of a number read in place, from where its digits end, for a value
// of w * 10^scale, plus a little if dropped: where the number ends, with its
// magnitude stored, or nullptr where the streaming reader is to take it (an
// exponent of more digits than the counters here take, a number that may go
// on past `end`, a conversion the fast way is not sure of).
[[gnu::always_inline]] inline const char* finish_held(const char* p, const char* end, std::uint64_t w,
                                                      std::int64_t scale, bool dropped, float& magnitude) {
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool minus = p != end && *p == '-';
    // Exponents of more digits are rare enough to leave to the streaming
    // reader's saturating counters.
    constexpr int longest = 8;
    std::uint64_t e = 0;
    int room = longest;
    const char* exponent = p;
    // As for the number's own sign: digits first, a sign only where none are.
    p = take_digits(p, end, e, room);
    if (p == exponent && p != end && (*p == '+' || *p == '-')) {
      exponent = ++p;
      p = take_digits(p, end, e, room);
    }
    if (p == exponent || (p != end && is_digit(static_cast<unsigned char>(*p)))) return nullptr;
    scale += (1 - 2 * static_cast<std::int64_t>(minus)) *
             static_cast<std::int64_t>(e);  // no branch on the exponent's sign
  }
  if (p == end) return nullptr;  // the number may go on past what is held
  magnitude = 0;                 // for w = 0, which the fast way leaves to the exact one
  if (w != 0 && !to_float_steps(w, scale, dropped, magnitude)) return nullptr;
  return p;
}

// finish_held for a number whose significant digits fill w, out of the way
// of the short ones: few numbers people write are so long. Its digits start
// at `digits` and those gathered end at `stop`, as take_long_mantissa takes
// them.
[[gnu::noinline]] inline const char* finish_long_held(const char* digits, const char* stop,
                                                      const char* fraction, const char* end,
                                                      std::uint64_t gathered, float& magnitude) {
  const long_mantissa m = take_long_mantissa(digits, stop, fraction, end, gathered);
  return finish_held(m.last, end, m.w, m.scale, m.dropped, magnitude);
}

// A number read in place from the bytes a source holds, when it ends before
// they do and the fast conversion is sure of it: the bytes are taken and the
// number stored. Otherwise nothing is taken and false returned, and the
// streaming reader below takes the same bytes again, one way for all inputs
// (incomplete numbers, overflows, numbers that run past what is held, and
// what the fast conversion leaves to the exact one).
// The white space before the number is taken in place too, and stays taken
// when the number is left to the streaming reader.
template <class Source>
[[gnu::always_inline]] inline bool read_held(Source& in, float& number) {
  std::string_view held = in.buffered();
  if (held.empty()) {
    if (in.peek() < 0) return false;
    held = in.buffered();  // not empty after peek()
  }
  // A number longer than the window is left to the streaming reader before
  // much of it has been looked at twice.
  constexpr std::size_t window = 1024;
  held = held.substr(0, window);
  const char* const end = held.data() + held.size();
  const char* p = held.data();
  while (p != end && is_space(static_cast<unsigned char>(*p))) ++p;
  const auto space = static_cast<std::size_t>(p - held.data());
  const auto leave = [&in, space] {
    in.skip(space);
    return false;
  };
  if (p == end) return leave();
  const bool negative = *p == '-';
  // The digits gathered into w, up to significand_digits of them, leading
  // zeros counted: the value is w * 10^scale. When the room runs out they
  // are taken again, out of line.
  std::uint64_t w = 0;
  int room = decimal::significand_digits;
  std::int64_t scale = 0;
  const char* fraction = nullptr;
  constexpr int word = sizeof(std::uint64_t);
  // The digits are looked for first and the sign only where there are
  // none: the first digit's load then waits on no test of the byte before.
  p = take_digits(p, end, w, room);
  if (room == decimal::significand_digits && (*p == '+' || *p == '-')) [[unlikely]]
    p = take_digits(p + 1, end, w, room);
  const char* const digits = p - (decimal::significand_digits - room);
  if (room != 0 && p != end && *p == '.') {
    fraction = ++p;
    // Eight bytes at once, and past them only when they were all digits
    // and more follow.
    if (room < word || end - p < word ||
        (take_eight(p, w, room) == word && p != end && is_digit(static_cast<unsigned char>(*p))))
      p = gather_digits(p, end, w, room);
    scale = fraction - p;
  }
  if (room == decimal::significand_digits) return leave();  // no digit
  float magnitude = 0;
  const char* const last = room != 0 ? finish_held(p, end, w, scale, false, magnitude)
                                     : finish_long_held(digits, p, fraction, end, w, magnitude);
  if (last == nullptr) return leave();
  in.skip(static_cast<std::size_t>(last - held.data()));
  // The sign bit set without a branch, which would guess wrong as often as not.
  number = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) |
                                (binary32::sign_mask * static_cast<std::uint32_t>(negative)));
  return true;
}

// The reader for every input, one byte at a time from any source (with runs
// taken in place from a buffered one), after before_read().
template <class Source>
[[gnu::noinline]] void read_streaming(Source& in, input_state& state, float& number) {
  int c = detail::take_run(
              in, in.peek(), [](int b) { return detail::is_space(b); },
              [](std::uint64_t w) { return w == detail::eight(' '); })
              .next;
  if (c < 0) {
    state.at_end = state.failed = true;
    return;
  }
  const auto advance = [&in] {
    in.bump();
    return in.peek();
  };

  decimal d;
  detail::significand sig;
  if (c == '+' || c == '-') {
    d.negative = c == '-';
    c = advance();
  }
  bool any_digit = false;
  bool after_point = false;
  for (;;) {
    if (is_digit(c)) {
      any_digit = true;
      // Leading zeros and the digits past the kept ones change only the
      // exponent and the sticky flag: runs of them get loops of their own, so
      // a number of any length costs about what taking its bytes costs.
      if (d.count == 0 && c == '0') {
        const detail::run zeros = detail::take_run(
            in, c, [](int b) { return b == '0'; }, [](std::uint64_t w) { return w == detail::eight('0'); });
        c = zeros.next;
        if (after_point) d.shift(-zeros.length);
      } else if (d.count == decimal::max_digits) {
        bool nonzero = false;
        const detail::run dropped = detail::drop_digits(in, c, nonzero);
        c = dropped.next;
        d.sticky |= nonzero;
        if (!after_point) d.shift(dropped.length);
      } else {
        const detail::run kept = detail::keep_digits(in, c, d, sig);
        c = kept.next;
        if (after_point) d.shift(-kept.length);
      }
    } else if (c == '.' && !after_point) {
      after_point = true;
      c = advance();
    } else {
      break;
    }
  }
  bool complete = any_digit;
  if (any_digit && (c == 'e' || c == 'E')) {
    c = advance();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = advance();
    }
    complete = is_digit(c);
    std::int64_t e = 0;
    for (; is_digit(c); c = advance())
      e = e < decimal::exponent_limit / 10 ? e * 10 + (c - '0') : decimal::exponent_limit;
    d.shift(negative ? -e : e);
  }
  if (c < 0) state.at_end = true;
  if (!complete) {
    number = 0;
    state.failed = true;
    return;
  }
  // The same decisions as to_float(d), without gathering the leading digits again.
  const int later = d.count > decimal::significand_digits ? d.count - decimal::significand_digits : 0;
  if (float magnitude = 0;
      detail::to_float_fast(sig.leading, d.exponent + later, sig.later_nonzero || d.sticky, magnitude)) {
    number = d.negative ? -magnitude : magnitude;
    return;
  }
  const conversion r = detail::to_float_exact(d);
  number = r.value;
  if (r.overflow) state.failed = true;
}

}  // namespace detail

// Reads one number from `in` into `number`, or puts the state into failed or
// at the end, as the dialogue's rules say.
// Source: int peek() gives the next byte (0..255) or a negative value at the
// end of the input; void bump() moves past it; void before_read() runs once
// for every read that takes place, before any byte is examined.
// Inlined where it is called, with the in-place pass, so that a number read
// in place costs no call. The streaming reader, which few numbers need, is a
// function of its own.
template <class Source>
[[gnu::always_inline]] inline void scan_number(Source& in, input_state& state, float& number) {
  if (state.failed || state.at_end) {
    state.failed = true;
    return;
  }
  if constexpr (detail::buffered_source<Source>) {
    if (detail::read_held(in, number)) return;
  }
  detail::read_streaming(in, state, number);
}

}  // namespace console
