// Below the floor of reading: the same stdin layer, its held bytes counted
// a block at a time (the compiler vectorizes this loop). No reader that looks
// at each byte in turn can come near it; it shows what the layer itself costs.
#include <cstdio>
#include <string_view>

#include "stdin_source.hpp"

int main() {
  console::stdin_source input;
  long long digits = 0;
  while (input.peek() >= 0) {
    const std::string_view held = input.held();
    for (const char c : held) digits += c >= '0' && c <= '9' ? 1 : 0;
    input.skip(held.size());
  }
  std::printf("%lld\n", digits);
  return 0;
}
