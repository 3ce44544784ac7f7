#pragma once
// One read of the whole-domain checks, as they judge it: the float's bits,
// the read state and how many bytes the read took.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan.hpp"

namespace exhaustive {

struct one_read {
  std::uint32_t bits;
  bool failed;
  bool at_end;
  std::size_t consumed;
};

// Text held in memory, read in place: the number and what follows it.
inline one_read read_in_place(std::string_view text) {
  float value = 0;
  const console::read_result r = console::parse_number(text.data(), text.data() + text.size(), value);
  return {std::bit_cast<std::uint32_t>(value), r.failed, r.at_end,
          static_cast<std::size_t>(r.ptr - text.data())};
}

}  // namespace exhaustive
