#pragma once
// What the reader asks of the input it reads from. A source knows only input:
// what a read does around it (the state, flushing the output, handing back
// what was not taken) is the dialogue's, in console.cpp.

#include <concepts>
#include <cstddef>
#include <string_view>

namespace console {

// int peek() gives the next byte (0..255), or a negative value at the end of
// the input; void bump() moves past it.
template <class Source>
concept source = requires(Source& in) {
  { in.peek() } -> std::same_as<int>;
  in.bump();
};

// A source may also offer std::string_view held(): the bytes from the next
// one on that it already holds (it never reads to give them), and void
// skip(n) to move past n of those. A number is then read in place, and long
// runs of white space or digits are taken a word or a block at a time
// instead of one call pair per byte.
template <class Source>
concept holding_source = source<Source> && requires(Source& in, std::size_t n) {
  { in.held() } -> std::convertible_to<std::string_view>;
  in.skip(n);
};

}  // namespace console
