#pragma once
// What the reader asks of the input it reads from. A source knows only input:
// what a read does around it (the state, flushing the output, handing back
// what was not taken) is the dialogue's, in console.cpp.

#include <concepts>
#include <cstddef>
#include <string_view>

namespace console {

// std::string_view held() gives the bytes from the next one on that the
// source already holds (it never reads to give them), void skip(n) moves
// past n of those, and int peek() gives the next byte (0..255), reading
// more into what it holds where it holds none, or a negative value at the
// end of the input. A number is read in place, and long runs of white space
// or digits are taken a word or a block at a time.
template <class Source>
concept source = requires(Source& in, std::size_t n) {
  { in.held() } -> std::convertible_to<std::string_view>;
  in.skip(n);
  { in.peek() } -> std::same_as<int>;
};

}  // namespace console
