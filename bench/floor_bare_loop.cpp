// The floor of reading: every byte of standard input taken once, by peek() and
// skip(1), through the programs' own stdin layer; the digits are counted so
// that the loop does work. The source is local, as a reader's would be in a
// loop of its own, so the compiler may keep its position in a register.
#include <cstdio>

#include "stdin_source.hpp"

int main() {
  console::stdin_source input;
  long long digits = 0;
  for (int c = input.peek(); c >= 0; input.skip(1), c = input.peek()) digits += c >= '0' && c <= '9' ? 1 : 0;
  std::printf("%lld\n", digits);
  return 0;
}
