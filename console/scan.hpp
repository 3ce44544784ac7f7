#pragma once
// Reading a number: the scanner (scanner.hpp) inlined over the bytes at
// hand, then the fast way of the conversion to the nearest float. Two
// entries share it: one over text held in memory, [first, last), as
// from_chars takes it, and one over a source (source.hpp), inlined over the
// bytes the source holds. Every other number, one that goes on past the
// bytes held, a long one, or one the fast way is not sure of, goes by one
// cold way that both entries take.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal.hpp"
#include "input_state.hpp"
#include "scanner.hpp"
#include "source.hpp"
#include "text_source.hpp"
#include "to_float.hpp"

namespace console {
namespace detail {

// The sign bit set without a branch, which would guess wrong as often as
// not: 8-11% faster on 9-digit, 17-digit and subnormal numbers of both
// signs, with GCC 12 and Clang 14 (side by side, one binary).
[[gnu::always_inline]] inline float with_sign(float magnitude, std::uint32_t sign) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
}

// A complete number's magnitude by the fast way: true where it is sure;
// where not, the float that the fast way's product rounded to, the exact
// way's first.
[[gnu::always_inline]] inline bool fast_magnitude(const decimal& number, float& magnitude) {
  magnitude = 0;  // for w = 0, which the fast way does not take
  return number.w == 0 || fast_way(number.w, number.exponent, number.dropped, magnitude);
}

// How a read ends, beside where: the flags it sets.
struct read_flags {
  bool failed = false;  // no number, or one that overflows
  bool at_end = false;  // the read met the end of the input
};

// The one cold way: the scan from where `s` stands, over the bytes `in`
// holds, refilled by peek(), and through the end of the input; then the
// number converted into `value`, or, where there is none, 0 there, or,
// where the input held only white space, `value` left as it was. `s` is
// where the inlined scan stopped: at the end of the bytes held, at a digit
// that w has no room for, or after a complete number that the fast way was
// not sure of, where the scan takes nothing more.
template <source Source>
[[gnu::cold]] [[gnu::noinline]] read_flags read_on(Source& in, number_scan& s, float& value) {
  for (;;) {
    bool at_input_end = false;
    if (in.held().empty()) at_input_end = in.peek() < 0;
    if (at_input_end && s.part == number_part::space) return {true, true};
    const std::string_view held = in.held();
    const char* p = held.data();
    const scan_stop stop = scan<long_numbers::take>(p, p + held.size(), s, at_input_end);
    in.skip(static_cast<std::size_t>(p - held.data()));
    if (stop == scan_stop::more) continue;
    if (stop == scan_stop::incomplete) {
      value = 0;
      return {true, at_input_end};
    }
    float magnitude = 0;
    if (fast_magnitude(s.number, magnitude)) {
      value = with_sign(magnitude, s.number.sign);
      return {false, at_input_end};
    }
    const conversion exact = exact_way(s.number, std::bit_cast<std::uint32_t>(magnitude));
    value = exact.value;
    return {exact.overflow, at_input_end};
  }
}

}  // namespace detail

// What a read of text in memory leaves: where it stopped, as from_chars
// says it, and the flags.
struct read_result {
  const char* ptr;
  bool failed;
  bool at_end;
};

// Reads white space and the number after it from [first, last), all the
// input there is, into `value`; returns the first byte not taken. A number
// past the largest float reads as the largest float of its sign, and fails;
// where the text holds no number, `value` is 0, or, where it holds only
// white space, as it was. Inlined where it is called: a number of up to 19 digits that
// the fast way converts costs no call.
[[gnu::always_inline]] inline read_result parse_number(const char* first, const char* last, float& value) {
  detail::number_scan s;
  const char* p = first;
  float magnitude = 0;
  const detail::scan_stop stop = detail::scan<detail::long_numbers::stop>(p, last, s, false);
  if (stop == detail::scan_stop::complete && detail::fast_magnitude(s.number, magnitude)) [[likely]] {
    value = detail::with_sign(magnitude, s.number.sign);
    return {p, false, false};
  }
  // A long number goes on from the digit that w has no room for: read again
  // from its start, its random count of digits before the point would cost
  // a second branch that guesses wrong, 30% more time on 30 to 40 digits.
  // Any other number is read again from its start, or, where the scan
  // stopped in white space, from there: its whole state carried would keep
  // more of it live on the inlined path, and GCC's code 5-7% slower on short,
  // 9-digit, 17-digit and subnormal numbers (side by side, one binary).
  const bool long_digit = stop == detail::scan_stop::more && p != last;
  if (!long_digit && s.part != detail::number_part::space) p = first;
  detail::number_scan from = long_digit ? s.at_long_digit() : detail::number_scan{};
  text_source rest({p, static_cast<std::size_t>(last - p)});
  const detail::read_flags r = detail::read_on(rest, from, value);
  return {rest.held().data(), r.failed, r.at_end};
}

// One read that takes place: the white space and the number after it are
// taken from `in` and the number stored in `number`, or the state put into
// failed or at the end, as the dialogue's rules say. Whether a read takes
// place at all is the dialogue's (console::read_number). Inlined where it
// is called, as the entry above, over the bytes the source holds.
template <source Source>
[[gnu::always_inline]] inline void scan_number(Source& in, input_state& state, float& number) {
  const std::string_view held = in.held();
  detail::number_scan s;
  const char* p = held.data();
  float magnitude = 0;
  const detail::scan_stop stop = detail::scan<detail::long_numbers::stop>(p, p + held.size(), s, false);
  if (stop == detail::scan_stop::complete && detail::fast_magnitude(s.number, magnitude)) [[likely]] {
    in.skip(static_cast<std::size_t>(p - held.data()));
    number = detail::with_sign(magnitude, s.number.sign);
    return;
  }
  // As above.
  const bool long_digit = stop == detail::scan_stop::more && p != held.data() + held.size();
  if (long_digit || s.part == detail::number_part::space) in.skip(static_cast<std::size_t>(p - held.data()));
  detail::number_scan from = long_digit ? s.at_long_digit() : detail::number_scan{};
  const detail::read_flags r = detail::read_on(in, from, number);
  state.failed |= r.failed;
  state.at_end |= r.at_end;
}

}  // namespace console
