#pragma once
// The reader's former header, for callers not yet moved to scan.hpp and
// text_source.hpp: it names scan_number by its former name as well. New code
// includes those two and calls scan_number.

#include "scan.hpp"
#include "text_source.hpp"

namespace console {

template <class Source>
void read_number(Source& in, input_state& state, float& number) {
  scan_number(in, state, number);
}

}  // namespace console
