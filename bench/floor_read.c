/* The floor of reading a file: standard input taken by read() in 64 KiB
   blocks and nothing else done with it, so that the reader's time on a long
   number can be set beside the kernel's copying alone. */
#include <stdio.h>
#include <unistd.h>

int main(void) {
  static char block[64 * 1024];
  long long total = 0;
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n <= 0) break;
    total += n;
  }
  printf("%lld\n", total);
  return 0;
}
