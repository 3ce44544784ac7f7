/* The floor of reading a file or a pipe: standard input taken in 64 KiB
   blocks with raw read calls and thrown away, as fast as the system hands it
   over. */
#include <errno.h>
#include <unistd.h>

int main(void) {
  static char block[64 * 1024];
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n == 0 || (n < 0 && errno != EINTR)) return 0;
  }
}
