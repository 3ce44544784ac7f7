#pragma once
// Scanning a number: white space, a sign, digits with a point among them and
// an exponent, taken from any source with a fixed amount of state whatever
// the length of the input, and converted to the nearest float.

#include "input_state.hpp"
#include "read_in_place.hpp"
#include "read_streaming.hpp"
#include "source.hpp"

namespace console {

// One read that takes place: the white space and the number after it are
// taken from `in` and the number stored in `number`, or the state put into
// failed or at the end, as the dialogue's rules say. Whether a read takes
// place at all is the dialogue's (console::read_number).
// Inlined where it is called, with the in-place pass, so that a number read
// in place costs no call. The streaming reader, which few numbers need, is a
// function of its own.
template <source Source>
[[gnu::always_inline]] inline void scan_number(Source& in, input_state& state, float& number) {
  if constexpr (holding_source<Source>) {
    if (detail::read_held(in, state, number)) return;
  }
  detail::read_streaming(in, state, number);
}

}  // namespace console
