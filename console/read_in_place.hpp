#pragma once
// A number read in place from the bytes a source holds, its state in
// registers: the common case, a number that ends before the held bytes do
// and that the fast way converts. Where it cannot finish a number, it hands
// what it has read to the streaming reader or the exact way, which go on
// from there.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "binary32.hpp"
#include "decimal.hpp"
#include "eight_bytes.hpp"
#include "input_state.hpp"
#include "read_streaming.hpp"
#include "source.hpp"
#include "to_float.hpp"

namespace console::detail {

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

// Past the digits from p on, and whether one of them is not zero (dropped).
inline const char* skip_digits(const char* p, const char* end, bool& dropped) {
  constexpr int word = sizeof(std::uint64_t);
  std::uint64_t set = 0;  // the bits of every digit past '0'
  while (end - p >= word) {
    const std::uint64_t bytes = load_eight(p);
    const int n = leading_digits(bytes);
    set |= digit_bits(bytes, n);
    p += n;
    if (n < word) break;
  }
  if (end - p < word)
    for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p)
      set |= static_cast<unsigned char>(*p - '0');
  dropped |= set != 0;
  return p;
}

// The first significand_digits significant digits of the digits in [first,
// point) and [fraction, last) as one integer, from a first non-zero digit at
// `first`, and whether any digit after them is not zero.
inline significand significand_of(const char* first, const char* point, const char* fraction,
                                  const char* last) {
  significand s;
  int room = decimal::significand_digits;
  const auto take = [&](const char* p, const char* stop) {
    p = gather_digits(p, stop, s.w, room);
    skip_digits(p, stop, s.dropped);  // all digits up to `stop`
  };
  if (first < point) take(first, point);
  take(std::max(first, fraction), last);
  return s;
}

// The digits of a number from `digits` on, when they are more than
// significand_digits with their leading zeros: where they end, and the value
// as w * 10^q plus a little if dropped. The first significand_digits of
// them are in `gathered`, and they end at `stop`, in the fraction that starts
// at `fraction` or, for nullptr, before the point.
struct long_mantissa {
  const char* last;
  significand s;
  std::int64_t q;
};
inline long_mantissa take_long_mantissa(const char* digits, const char* stop, const char* fraction,
                                        const char* end, std::uint64_t gathered) {
  if (*digits != '0' && (*digits != '.' || digits[1] != '0')) {
    // No leading zero: the gathered digits are the first significant ones.
    long_mantissa m{stop, {gathered, false}, 0};
    if (fraction == nullptr) {
      const char* const point = skip_digits(stop, end, m.s.dropped);
      m.q = point - stop;
      m.last = point;
      if (point != end && *point == '.') m.last = skip_digits(point + 1, end, m.s.dropped);
    } else {
      m.last = skip_digits(stop, end, m.s.dropped);
      m.q = fraction - stop;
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
  return {last, significand_of(first, point, after_point, last),
          (after_point - last) + std::max<std::ptrdiff_t>(significant - decimal::significand_digits, 0)};
}

// How a number read in place ends: read, its magnitude stored; complete
// but left to the exact way; or left to the streaming reader where it
// stopped (at the end of the held bytes, or at an exponent of more digits
// than the counters here take).
enum class held_outcome : std::uint8_t { read, exact, streaming };

struct held_stop {
  const char* p;  // the end of the number, or where the streaming reader takes it up
  held_outcome outcome;
  number_part part;  // for streaming
  bool exponent_negative;
  bool exponent_digit;
  std::int64_t exponent;  // the exponent's digits taken, for streaming
  std::int64_t q;         // the value is w * 10^q: with the exponent for exact, without for streaming
};

// The rest of a number read in place, from where its digits end, for a value
// of w * 10^q, plus a little if dropped.
[[gnu::always_inline]] inline held_stop finish_held(const char* p, const char* end, std::uint64_t w,
                                                    std::int64_t q, bool dropped, float& magnitude) {
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* const letter_end = ++p;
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
    if (p == exponent || p == end || is_digit(static_cast<unsigned char>(*p))) [[unlikely]] {
      // No digit yet, or more may follow: the streaming reader goes on
      // from the letter or from the last byte taken.
      if (p == letter_end) return {p, held_outcome::streaming, number_part::exponent, false, false, 0, q};
      return {p,     held_outcome::streaming, number_part::exponent_digits,
              minus, p != exponent,           static_cast<std::int64_t>(e),
              q};
    }
    q += (1 - 2 * static_cast<std::int64_t>(minus)) *
         static_cast<std::int64_t>(e);  // no branch on the exponent's sign
  } else if (p == end) [[unlikely]] {
    // The digits may go on past what is held.
    return {p, held_outcome::streaming, number_part::mantissa, false, false, 0, q};
  }
  magnitude = 0;  // for w = 0, which the fast way does not take
  if (w != 0 && !fast_way(w, q, dropped, magnitude)) return {p, held_outcome::exact, {}, false, false, 0, q};
  return {p, held_outcome::read, {}, false, false, 0, q};
}

// Takes up a number of at most significand_digits digits, all in w, where
// the reader in place stopped: the exact way converts it, from the float the
// fast way's product left in `magnitude`, or the streaming reader goes on
// from the byte after those taken, with the same state.
template <holding_source Source>
[[gnu::noinline]] void take_up(Source& in, input_state& state, float& number, bool negative, std::uint64_t w,
                               bool after_point, held_stop s, float magnitude) {
  partial_number n;
  decimal& d = n.d;
  d.negative = negative;
  d.exponent = s.q;
  d.leading.w = w;
  // Leading zeros were counted in w's room, but are no kept digits.
  if (w != 0) d.count = 1;
  for (std::uint64_t ten = 10; d.count < decimal::significand_digits && w >= ten; ten *= 10) ++d.count;
  if (s.outcome == held_outcome::exact) {
    const conversion r = exact_way(d, std::bit_cast<std::uint32_t>(magnitude));
    number = r.value;
    if (r.overflow) state.failed = true;
    return;
  }
  n.part = s.part;
  n.any_digit = true;
  n.after_point = after_point;
  n.exponent_negative = s.exponent_negative;
  n.exponent_digit = s.exponent_digit;
  n.exponent = s.exponent;
  read_streaming(in, state, number, n);
}

// The sign bit set without a branch, which would guess wrong as often as not.
[[gnu::always_inline]] inline float with_sign(float magnitude, bool negative) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) |
                              (binary32::sign_mask * static_cast<std::uint32_t>(negative)));
}

// finish_held for a number whose significant digits fill w, out of the way
// of the short ones: few numbers people write are so long. Its digits start
// at `digits` and those gathered end at `stop`, as take_long_mantissa takes
// them. It returns where the number ends, with its magnitude stored, or
// nullptr where it does not finish the number.
[[gnu::noinline]] inline const char* finish_long_held(const char* digits, const char* stop,
                                                      const char* fraction, const char* end,
                                                      std::uint64_t gathered, float& magnitude) {
  const long_mantissa m = take_long_mantissa(digits, stop, fraction, end, gathered);
  const held_stop s = finish_held(m.last, end, m.s.w, m.q, m.s.dropped, magnitude);
  return s.outcome == held_outcome::read ? s.p : nullptr;
}

// A number read in place from the bytes a source holds: the bytes are taken
// and the number stored, or, where it does not end before the held bytes do
// or the fast way is not sure of it, taken up by the streaming reader or the
// exact way where it stopped: at its end, or, for a number of more digits
// than w holds, where w was full. Only a number that starts with no digit is
// left whole: then only the white space before it is taken, and false
// returned, for the streaming reader to read it from its start.
template <holding_source Source>
[[gnu::always_inline]] inline bool read_held(Source& in, input_state& state, float& number) {
  std::string_view held = in.held();
  if (held.empty()) {
    if (in.peek() < 0) return false;
    held = in.held();  // not empty after peek()
  }
  // White space longer than the window is left to the streaming reader,
  // which takes it across the end of the held bytes; so is a long number's tail, which
  // the reader here may look at once more when it leaves it.
  constexpr std::size_t window = 1024;
  held = held.substr(0, window);
  const char* const end = held.data() + held.size();
  const char* p = held.data();
  p = skip_spaces(p, end);
  const auto space = static_cast<std::size_t>(p - held.data());
  const auto leave = [&in, space] {
    in.skip(space);
    return false;
  };
  if (p == end) return leave();
  const bool negative = *p == '-';
  // The digits gathered into w, up to significand_digits of them, leading
  // zeros counted: the value is w * 10^q. When the room runs out, the
  // rest is taken out of line.
  std::uint64_t w = 0;
  int room = decimal::significand_digits;
  std::int64_t q = 0;
  const char* fraction = nullptr;
  constexpr int word = sizeof(std::uint64_t);
  // The sign is skipped without a branch: one on it guesses wrong wherever
  // numbers of both signs come mixed.
  p += negative || *p == '+' ? 1 : 0;
  p = take_digits(p, end, w, room);
  const char* const digits = p - (decimal::significand_digits - room);
  if (room != 0 && p != end && *p == '.') {
    fraction = ++p;
    // Eight bytes at once, and past them only when they were all digits
    // and more follow.
    if (room < word || end - p < word ||
        (take_eight(p, w, room) == word && p != end && is_digit(static_cast<unsigned char>(*p))))
      p = gather_digits(p, end, w, room);
    q = fraction - p;
  }
  if (room == decimal::significand_digits) return leave();  // no digit
  float magnitude = 0;
  const char* last = nullptr;
  if (room != 0) {
    const held_stop s = finish_held(p, end, w, q, false, magnitude);
    if (s.outcome != held_outcome::read) [[unlikely]] {
      in.skip(static_cast<std::size_t>(s.p - held.data()));
      take_up(in, state, number, negative, w, fraction != nullptr, s, magnitude);
      return true;
    }
    last = s.p;
  } else {
    last = finish_long_held(digits, p, fraction, end, w, magnitude);
    if (last == nullptr) [[unlikely]] {
      // Taken up where w was full: the digits after it are in no register.
      in.skip(static_cast<std::size_t>(p - held.data()));
      take_up(in, state, number, negative, w, fraction != nullptr,
              {p, held_outcome::streaming, number_part::mantissa, false, false, 0, q}, magnitude);
      return true;
    }
  }
  in.skip(static_cast<std::size_t>(last - held.data()));
  number = with_sign(magnitude, negative);
  return true;
}

}  // namespace console::detail
