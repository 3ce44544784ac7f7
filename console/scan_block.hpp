#pragma once
// The number's syntax, written once: white space, an optional sign, digits
// with at most one point among them, then, after a digit, an optional
// exponent (e or E, an optional sign, digits). One block of input is
// scanned at a time, and the state carried to the next, so that a number
// that crosses the end of a block goes on where it stopped and no byte is
// looked at twice.

#include <array>
#include <cstddef>
#include <cstdint>

#include "binary32.hpp"
#include "decimal.hpp"
#include "digit_runs.hpp"
#include "eight_bytes.hpp"
#include "number_scan.hpp"

namespace console::detail {

// Whether a byte is a sign: '+' and '-' are the bytes 0 and 2 above '+', so
// one subtraction and a mask tell, with no branch and no load on the way
// from one number's first byte to its digits.
constexpr bool is_sign(unsigned char c) { return ((static_cast<unsigned>(c) - '+') & ~2u) == 0; }
// For each byte, 1 if it is '-', else 0: the sign's value with one load and
// no branch, which would guess wrong wherever numbers of both signs come
// mixed (GCC turns the test written out into one).
constexpr std::array<std::uint8_t, 256> minus_table = [] {
  std::array<std::uint8_t, 256> t{};
  t['-'] = 1;
  return t;
}();
static_assert([] {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (is_sign(b) != (c == '-' || c == '+') || (minus_table[b] != 0) != (c == '-')) return false;
  }
  return true;
}());

// Scans the number in [p, end) from where s stands, p moved past every byte
// taken: to the first byte that cannot continue the number, which is not
// taken (the rest of the input goes to whoever reads next), to the end of
// the block, or, where it hands them over, to the digits of a long number.
// Those it takes go into `later`. A number inside one block takes it once
// from its start, inlined with s in registers: s.part is known at each step,
// and the tests of parts that cannot follow fold away.
template <long_numbers long_ones>
[[gnu::always_inline]] inline scan_stop scan_block(const char*& p, const char* const end, number_scan& s,
                                                   later_digits* later) {
  constexpr int word = sizeof(std::uint64_t);
  constexpr int leading = decimal::significand_digits;
  if (s.part == number_part::space) {
    p = skip_spaces(p, end);
    if (p == end) return scan_stop::block_end;
    const auto c = static_cast<unsigned char>(*p);
    s.sign = minus_table[c] * binary32::sign_mask;
    p += is_sign(c) ? 1 : 0;
    s.part = number_part::integer;
  }
  if (s.part == number_part::integer) {
    if (s.digits.places < leading) {
      int room = leading - s.digits.places;
      p = take_digits(p, end, s.digits.leading.w, room);
      s.digits.places = leading - room;
    }
    if (p == end) return scan_stop::block_end;
    // The digits are taken up to a byte that is none, or up to the last of
    // w's places: a digit here is one that w has no room for.
    if (is_digit(static_cast<unsigned char>(*p))) [[unlikely]] {
      if constexpr (long_ones == long_numbers::handed_over) return scan_stop::long_digits;
      p = take_long_digits(p, end, s.digits, false, *later);
      if (p == end) return scan_stop::block_end;
    }
    if (*p == '.') {
      ++p;
      s.part = number_part::fraction;
    }
  }
  if (s.part == number_part::fraction) {
    const char* const start = p;
    if (s.digits.places < leading) {
      int room = leading - s.digits.places;
      // Eight bytes at once, and past them only when they were all digits
      // and more follow.
      if (room < word || end - p < word ||
          (take_eight(p, s.digits.leading.w, room) == word && p != end &&
           is_digit(static_cast<unsigned char>(*p))))
        p = gather_digits(p, end, s.digits.leading.w, room);
      s.digits.places = leading - room;
      s.digits.exponent -= p - start;
    }
    if (p == end) return scan_stop::block_end;
    if (is_digit(static_cast<unsigned char>(*p))) [[unlikely]] {  // as above
      if constexpr (long_ones == long_numbers::handed_over) return scan_stop::long_digits;
      p = take_long_digits(p, end, s.digits, true, *later);
      if (p == end) return scan_stop::block_end;
    }
  }
  if (s.part == number_part::integer || s.part == number_part::fraction) {
    if (!s.digits.any()) return scan_stop::incomplete;
    // 'e' and 'E' are the two bytes that or 0x20 makes 'e'.
    if ((static_cast<unsigned char>(*p) | 0x20u) != 'e') return scan_stop::complete;
    ++p;
    s.part = number_part::exponent_sign;
  }
  if (s.part == number_part::exponent_sign) {
    if (p == end) return scan_stop::block_end;
    s.exponent_negative = *p == '-';
    p += s.exponent_negative || *p == '+' ? 1 : 0;
    s.part = number_part::exponent_digits;
  }
  // The exponent saturates: past exponent_limit its digits change no result.
  const char* const start = p;
  for (unsigned d = 0; p != end && (d = digit_value(*p)) <= 9; ++p)
    s.written_exponent = s.written_exponent < decimal::exponent_limit / 10 ? s.written_exponent * 10 + d
                                                                           : decimal::exponent_limit;
  s.exponent_digit |= p != start;
  if (p == end) return scan_stop::block_end;
  return s.exponent_digit ? scan_stop::complete : scan_stop::incomplete;
}

}  // namespace console::detail
