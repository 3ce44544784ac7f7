#pragma once
// The number's syntax, written once: white space, an optional sign, digits
// with at most one point among them, then, after a digit, an optional
// exponent part (e or E, an optional sign, digits). The bytes at hand are
// scanned from where the state stands and the state carried on, so that a
// number that crosses their end goes on where it stopped. The end of the
// input is one more place where a number cannot go on, as any byte that is
// no part of one.

#include <array>
#include <cstddef>
#include <cstdint>

#include "binary32.hpp"
#include "decimal.hpp"
#include "eight_bytes.hpp"
#include "runs.hpp"

namespace console::detail {

// The parts of a number, in the order they are met: white space (with the
// sign after it), the digits before the point, those after it, the exponent
// part's sign (its letter taken) and its digits.
enum class number_part : std::uint8_t { space, integer, fraction, exponent_sign, exponent_value };

// Where the scan of a number stands: the part of the syntax the next byte
// falls in, the number as read so far, and the exponent part, in a fixed
// amount of memory whatever the length of the number.
struct number_scan {
  decimal number;
  // The exponent part's value so far, saturated (at most exponent_limit):
  // past the limit its digits change no result.
  std::int64_t written = 0;
  number_part part = number_part::space;
  bool written_negative = false;
  bool written_digit = false;  // a digit of the exponent part was taken
  // Leading zeros were taken that number.places no longer counts
  // (take_long_digits): a number of zeros alone is still a number.
  bool zeros_freed = false;

  // Whether a digit of the number was taken at all.
  [[nodiscard]] bool any_digit() const { return number.places != 0 || zeros_freed; }

  // The state where the inlined scan stopped at a digit that w has no room
  // for, to go on with out of line: w, its exponent and places, the sign
  // and the part; that scan has taken no other. Made afresh, so that the
  // array of kept digits is not copied and the state copied from has its
  // values read one by one, never its address taken: it stays in registers.
  [[nodiscard]] number_scan at_long_digit() const {
    number_scan c;
    c.number.w = number.w;
    c.number.exponent = number.exponent;
    c.number.places = number.places;
    c.number.sign = number.sign;
    c.part = part;
    return c;
  }
};

// How a scan of the bytes at hand ends: at a place where the number cannot
// go on, which is not taken (the rest of the input goes to whoever reads
// next), with the number complete or not (a lone sign or point, or an
// exponent letter with no digit after it); or where the scan may go on: at
// the end of the bytes at hand before the end of the input, or, where the
// scan stops at long numbers, at a digit that w has no room for.
enum class scan_stop : std::uint8_t { complete, incomplete, more };

// What the scan does at a digit that w has no room for: stops there
// (scan_stop::more), so that the scan of the numbers that fit w, inlined
// where it is called, holds no path for the long ones; or takes it and the
// rest of the run (take_long_digits) and goes on.
enum class long_numbers : bool { stop, take };

// For each byte, 1 if it is '-', else 0: the sign's value with one load and
// no branch, which would guess wrong wherever numbers of both signs come
// mixed. With the test written out instead, GCC 12's code is 12-14% slower
// on 9-digit numbers and subnormals of both signs (side by side, one
// binary; Clang 14's is the same either way).
constexpr std::array<std::uint8_t, 256> minus_table = [] {
  std::array<std::uint8_t, 256> t{};
  t['-'] = 1;
  return t;
}();
static_assert([] {
  for (int c = 0; c < 256; ++c)
    if ((minus_table[static_cast<std::size_t>(c)] != 0) != (c == '-')) return false;
  return true;
}());

// '+' is 0x2b and '-' 0x2d: the byte less '+' is 0 or 2 for a sign and for
// no other byte. One test, where the two written out become two branches on
// the exponent part's sign, one of which guesses wrong wherever both signs
// come (Clang 14).
constexpr bool is_sign(unsigned char c) { return ((c - unsigned{'+'}) & ~2u) == 0; }
static_assert([] {
  for (int c = 0; c < 256; ++c)
    if (is_sign(static_cast<unsigned char>(c)) != (c == '-' || c == '+')) return false;
  return true;
}());

// The byte at p, or, at the end of the input, a byte that continues no
// number in any part: NUL is no white space, sign, digit, point or letter.
[[gnu::always_inline]] inline unsigned char byte_at(const char* p, const char* end) {
  return p != end ? static_cast<unsigned char>(*p) : 0;
}

// Scans the number in the bytes at hand [p, end) from where s stands, p
// moved past every byte taken, to where scan_stop says; `at_input_end` says
// that end is the end of the input. A number inside the bytes at hand takes
// them once from its start, inlined with s in registers: s.part is known at
// each step, and the tests of parts that cannot follow fold away, as do
// those of the input's end where at_input_end is false.
template <long_numbers long_ones>
[[gnu::always_inline]] inline scan_stop scan(const char*& p, const char* const end, number_scan& s,
                                             bool at_input_end) {
  decimal& d = s.number;
  constexpr int w_digits = decimal::w_digits;
  if (s.part == number_part::space) {
    p = skip_spaces(p, end);
    if (p == end && !at_input_end) return scan_stop::more;
    const unsigned char c = byte_at(p, end);
    d.sign = minus_table[c] * binary32::sign_mask;
    p += is_sign(c) ? 1 : 0;
    s.part = number_part::integer;
  }
  if (s.part == number_part::integer) {
    if (d.places < w_digits) {
      int room = w_digits - d.places;
      p = take_digits(p, end, d.w, room);
      d.places = w_digits - room;
    }
    if (p == end && !at_input_end) return scan_stop::more;
    // The digits are taken up to a byte that is none, or up to the last of
    // w's places: a digit here is one that w has no room for.
    if (is_digit(byte_at(p, end))) [[unlikely]] {
      if constexpr (long_ones == long_numbers::stop) return scan_stop::more;
      p = take_long_digits(p, end, d, false, s.zeros_freed);
      if (p == end && !at_input_end) return scan_stop::more;
    }
    if (byte_at(p, end) == '.') {
      ++p;
      s.part = number_part::fraction;
    }
  }
  if (s.part == number_part::fraction) {
    const char* const start = p;
    // Where the digits taken stop at a byte held that is none, inside the
    // eight or just past them, that byte is not tested again below: with
    // the shorter way to the float after the product (round_product), GCC
    // 12's code is 3-8% faster on subnormals, 1-2% on 9 digits (side by
    // side, one binary, three code layouts).
    bool other_next = false;
    if (d.places < w_digits) {
      int room = w_digits - d.places;
      // Eight bytes at once, and past them only when they were all digits
      // and more follow: no branch on how many a short fraction has, which
      // makes GCC's code 19% faster on short numbers and 8-10% on 9-digit
      // ones and subnormals, Clang's 5-12% (side by side, one binary).
      other_next =
          room >= word && end - p >= word &&
          (take_eight(p, d.w, room) < word || (p != end && !is_digit(static_cast<unsigned char>(*p))));
      if (!other_next) p = gather_digits(p, end, d.w, room);
      d.places = w_digits - room;
      d.exponent -= p - start;
    }
    if (!other_next) {
      if (p == end && !at_input_end) return scan_stop::more;
      if (is_digit(byte_at(p, end))) [[unlikely]] {  // as above
        if constexpr (long_ones == long_numbers::stop) return scan_stop::more;
        p = take_long_digits(p, end, d, true, s.zeros_freed);
        if (p == end && !at_input_end) return scan_stop::more;
      }
    }
  }
  if (s.part == number_part::integer || s.part == number_part::fraction) {
    if (!s.any_digit()) return scan_stop::incomplete;
    // 'e' and 'E' are the two bytes that or 0x20 makes 'e'.
    if ((byte_at(p, end) | 0x20u) != 'e') return scan_stop::complete;
    ++p;
    s.part = number_part::exponent_sign;
  }
  if (s.part == number_part::exponent_sign) {
    if (p == end && !at_input_end) return scan_stop::more;
    const unsigned char c = byte_at(p, end);
    s.written_negative = c == '-';
    // Passed on a branch, as the white space before a number: printed
    // numbers either all have this sign or none has, and a conditional move
    // would make the loads of the digits after it, and so the next number's
    // start, wait for this byte. Clang 14's code is 3-13% faster on
    // positive subnormals, 6-9% on 9 digits and 3-5% on 17, GCC 12's up to
    // 6% on positive subnormals (side by side, one binary, three code
    // layouts).
    if (is_sign(c)) p = kept_on_a_branch(p + 1);
    s.part = number_part::exponent_value;
  }
  const char* const start = p;
  for (unsigned v = 0; p != end && (v = digit_value(*p)) <= 9; ++p)
    s.written = s.written < decimal::exponent_limit / 10 ? s.written * 10 + v : decimal::exponent_limit;
  s.written_digit |= p != start;
  if (p == end && !at_input_end) return scan_stop::more;
  if (!s.written_digit) return scan_stop::incomplete;
  d.exponent += s.written_negative ? -s.written : s.written;
  return scan_stop::complete;
}

}  // namespace console::detail
