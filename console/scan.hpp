#pragma once
// Reading a number from a source: the scanner (scan_block.hpp) over the
// bytes the source holds, inlined for a number that ends inside them, and
// block after block out of line for one that does not; then one conversion
// to the nearest float.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "input_state.hpp"
#include "number_scan.hpp"
#include "scan_block.hpp"
#include "source.hpp"
#include "to_float.hpp"

namespace console {
namespace detail {

// The sign bit set without a branch, which would guess wrong as often as not.
[[gnu::always_inline]] inline float with_sign(float magnitude, std::uint32_t sign) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
}

// How a read that left the inlined path ends: the number, and the flags it
// sets. Returned in registers, not written through the caller's references,
// so that the number and the state never have their addresses taken and stay
// in registers from one read to the next.
struct read_end {
  float number;
  bool failed = false;
  bool at_end = false;
};

inline read_end ended(const conversion& r) { return {r.value, r.overflow}; }

inline void store(const read_end& r, input_state& state, float& number) {
  number = r.number;
  if (r.failed) state.failed = true;
  if (r.at_end) state.at_end = true;
}

// A complete number that the fast way left, from the float its product
// rounded to; its later digits in `later`, or none kept where that is null.
// Cold, as hand_over below.
[[gnu::cold]] [[gnu::noinline]] inline read_end convert_exactly(const scanned_number& n,
                                                                const later_digits* later, float product) {
  const decimal d = later != nullptr ? n.to_decimal(*later) : n.to_decimal();
  return ended(exact_way(d, std::bit_cast<std::uint32_t>(product)));
}

// The one conversion of a complete number, of value w * 10^q plus a little
// where digits were dropped: the fast way, inline, and only where it is not
// sure the exact way, out of line, from the fast way's product.
[[gnu::always_inline]] inline read_end convert(const number_scan& s, std::int64_t q,
                                               const later_digits* later) {
  float magnitude = 0;  // for w = 0, which the fast way does not take
  if (s.digits.leading.w == 0 || fast_way(s.digits.leading.w, q, s.digits.leading.dropped, magnitude))
    return {with_sign(magnitude, s.sign)};
  // Only the values that the fast way holds anyway, and two more, live
  // across its product: the full exponent is q less the kept digits that q
  // counts, not the scan's exponents again. A copy, whose address is taken
  // on this path alone: the scan's state stays in registers on every path.
  const scanned_number n{s.digits.leading, q - s.digits.beyond_leading(), s.digits.places, s.digits.sticky,
                         s.sign};
  return convert_exactly(n, later, magnitude);
}

// The scan from where `stop` left it, block after block, with the digits
// kept so far in `later`: from a holding source its held bytes, refilled by
// peek(); from any other source one byte at a time, as a block of one. Then
// what the state says at the end: a number converted, or a failure.
template <source Source>
[[gnu::noinline]] read_end scan_rest(Source& in, float number, const number_scan& from, scan_stop stop,
                                     later_digits& later) {
  number_scan s = from;
  bool at_end = false;
  while (stop == scan_stop::block_end) {
    const int next = in.peek();
    if (next < 0) {
      at_end = true;
      if (s.part == number_part::space) return {number, true, true};  // no number: it is left as it was
      stop = s.complete_at_end() ? scan_stop::complete : scan_stop::incomplete;
      break;
    }
    if constexpr (holding_source<Source>) {
      const std::string_view held = in.held();  // not empty after peek()
      const char* p = held.data();
      stop = scan_block<long_numbers::taken>(p, held.data() + held.size(), s, &later);
      in.skip(static_cast<std::size_t>(p - held.data()));
    } else {
      const char byte = static_cast<char>(next);
      const char* p = &byte;
      stop = scan_block<long_numbers::taken>(p, p + 1, s, &later);
      if (p != &byte) in.bump();
    }
  }
  if (stop == scan_stop::incomplete) return {0, true, at_end};
  read_end r = convert(s, s.leading_exponent(), &later);
  r.at_end = at_end;
  return r;
}

// A source that is a small value, as text held in memory: handed over as a
// copy and taken back, so that its own address is never taken and its place
// in the text stays in a register from one number to the next.
template <class Source>
concept handed_as_copy = std::is_trivially_copyable_v<Source> && sizeof(Source) <= 4 * sizeof(void*);

// The way to scan_rest from the inlined scan, for a number that goes on past
// the held bytes or is not one: marked cold, as convert_exactly is, so that
// the compiler lays the paths to them out of the way of the numbers that
// the held bytes hold.
template <source Source>
[[gnu::cold]] [[gnu::noinline]] read_end hand_over(Source& in, float number, const number_scan& s,
                                                   scan_stop stop, later_digits& later) {
  return scan_rest(in, number, s, stop, later);
}

// How a long number's scan in the held bytes went on from its 20th digit:
// where it stopped, how, and, where it stopped complete, the number and
// whether it overflowed. Sixteen bytes, returned in two registers.
struct long_number_end {
  const char* p;
  float number;
  bool failed;
  scan_stop stop;
};

// A long number from its 20th digit on, in the held bytes [p, end): its
// digits kept in `later` and dropped, the rest of its syntax, and, where it
// ends there, its conversion. Out of line, so that the inlined scan holds no
// path for the long ones; but with no source to hand over, for a long
// number ends in the held bytes as often as a short one.
[[gnu::noinline]] inline long_number_end take_long_number(const char* p, const char* end, number_scan& s,
                                                          later_digits& later) {
  const scan_stop stop = scan_block<long_numbers::taken>(p, end, s, &later);
  if (stop != scan_stop::complete) return {p, 0, false, stop};
  const read_end r = convert(s, s.leading_exponent(), &later);
  return {p, r.number, r.failed, stop};
}

}  // namespace detail

// One read that takes place: the white space and the number after it are
// taken from `in` and the number stored in `number`, or the state put into
// failed or at the end, as the dialogue's rules say. Whether a read takes
// place at all is the dialogue's (console::read_number).
// Inlined where it is called: a number of up to 19 digits that ends inside
// the bytes the source holds, and that the fast way converts, costs no call;
// a longer one that ends there, one (take_long_number).
template <source Source>
[[gnu::always_inline]] inline void scan_number(Source& in, input_state& state, float& number) {
  detail::number_scan s;
  if constexpr (holding_source<Source>) {
    const std::string_view held = in.held();
    const char* const begin = held.data();
    const char* const end = begin + held.size();
    const char* p = begin;
    detail::scan_stop stop = detail::scan_block<detail::long_numbers::handed_over>(p, end, s, nullptr);
    if (stop == detail::scan_stop::complete) [[likely]] {
      in.skip(static_cast<std::size_t>(p - begin));
      // A long number stops the scan at its 20th digit: w holds all the
      // digits, and there are no later ones.
      detail::store(detail::convert(s, s.full_exponent(), nullptr), state, number);
      return;
    }
    detail::number_scan handed = s;  // a copy, as in convert()
    detail::later_digits later;      // not cleared: only the kept ones are ever read
    if (stop == detail::scan_stop::long_digits) {
      const detail::long_number_end r = detail::take_long_number(p, end, handed, later);
      p = r.p;
      stop = r.stop;
      if (stop == detail::scan_stop::complete) {
        in.skip(static_cast<std::size_t>(p - begin));
        detail::store({r.number, r.failed}, state, number);
        return;
      }
    }
    in.skip(static_cast<std::size_t>(p - begin));
    if constexpr (detail::handed_as_copy<Source>) {
      Source copy = in;
      detail::store(detail::hand_over(copy, number, handed, stop, later), state, number);
      in = copy;
    } else {
      detail::store(detail::hand_over(in, number, handed, stop, later), state, number);
    }
  } else {
    detail::later_digits later;
    detail::store(detail::scan_rest(in, number, s, detail::scan_stop::block_end, later), state, number);
  }
}

}  // namespace console
