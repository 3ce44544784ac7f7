#pragma once
// Reading a number: the scanner (scanner.hpp) inlined over the bytes at
// hand, then one conversion to the nearest float. Two entries share it: one
// over text held in memory, [first, last), as from_chars takes it, and one
// over a source (source.hpp), inlined over the bytes the source holds. A
// number that goes on past what the inlined scan takes, a long one or one
// that crosses the end of the bytes held, goes on out of line, by one cold
// way that both entries take.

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

// The sign bit set without a branch, which would guess wrong as often as not.
[[gnu::always_inline]] inline float with_sign(float magnitude, std::uint32_t sign) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
}

// A complete number that the fast way left, from the float its product
// rounded to. The record is a copy, so that the scan's own never has its
// address taken and stays in registers on every path. Cold, as read_on.
[[gnu::cold]] [[gnu::noinline]] inline bool convert_exactly(const decimal number, float product,
                                                            float& value) {
  const conversion r = exact_way(number, std::bit_cast<std::uint32_t>(product));
  value = r.value;
  return r.overflow;
}

// The one conversion of a complete number into `value`; returns whether it
// overflowed. The fast way, inline, and only where it is not sure the exact
// way, out of line, from the fast way's product.
[[gnu::always_inline]] inline bool convert(const decimal& number, float& value) {
  float magnitude = 0;  // for w = 0, which the fast way does not take
  if (number.w == 0 || fast_way(number.w, number.exponent, number.dropped, magnitude)) {
    value = with_sign(magnitude, number.sign);
    return false;
  }
  return convert_exactly(number, magnitude, value);
}

// How a read ends, beside where: the flags it sets.
struct read_flags {
  bool failed = false;  // no number, or one that overflows
  bool at_end = false;  // the read met the end of the input
};

// The one cold way: the number read afresh from its first byte, where the
// inlined scan left it, over the bytes `in` holds, refilled by peek(), and
// through the end of the input; then converted into `value`, or, where
// there is none, 0 there, or, where the input held only white space,
// `value` left as it was. No state crosses from the inlined scan: nothing
// of it is copied or has its address taken, and it stays in registers. A
// long number's first digits are scanned twice, cheaper than a copy of the
// state with its kept digits.
template <source Source>
[[gnu::cold]] [[gnu::noinline]] read_flags read_on(Source& in, float& value) {
  number_scan s;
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
    return {convert(s.number, value), at_input_end};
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
// input there is, into `value`; returns the first byte not taken. Where the
// text holds no number, `value` is 0, or, where it holds only white space,
// as it was. Inlined where it is called: a number of up to 19 digits that
// the fast way converts costs no call.
[[gnu::always_inline]] inline read_result parse_number(const char* first, const char* last, float& value) {
  detail::number_scan s;
  const char* p = first;
  if (detail::scan<detail::long_numbers::stop>(p, last, s, false) == detail::scan_stop::complete) [[likely]]
    return {p, detail::convert(s.number, value), false};
  // Past white space alone, or from the start again.
  text_source rest(s.part == detail::number_part::space
                       ? std::string_view(p, static_cast<std::size_t>(last - p))
                       : std::string_view(first, static_cast<std::size_t>(last - first)));
  const detail::read_flags r = detail::read_on(rest, value);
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
  const char* p = held.data();
  detail::number_scan s;
  detail::read_flags r;
  const detail::scan_stop stop = detail::scan<detail::long_numbers::stop>(p, p + held.size(), s, false);
  if (stop == detail::scan_stop::complete) [[likely]] {
    in.skip(static_cast<std::size_t>(p - held.data()));
    r.failed = detail::convert(s.number, number);
  } else {
    // Past white space alone, or from the start again, as above.
    if (s.part == detail::number_part::space) in.skip(static_cast<std::size_t>(p - held.data()));
    r = detail::read_on(in, number);
  }
  state.failed |= r.failed;
  state.at_end |= r.at_end;
}

}  // namespace console
