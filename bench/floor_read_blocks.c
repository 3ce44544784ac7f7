/* The floor of reading a file or a pipe: standard input taken in 64 KiB
   blocks with raw read calls and thrown away, as fast as the system hands it
   over. A pipe is widened to 1 MiB once a read has filled a block, as the
   programs' stdin layer widens it, so that both are timed on a pipe of the
   same size. */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

int main(void) {
  enum { block_size = 64 * 1024, wide_pipe = 1 << 20 };
  static char block[block_size];
  int widened = 0;
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n == 0 || (n < 0 && errno != EINTR)) return 0;
    if (n == block_size && !widened) {
      const int size = fcntl(0, F_GETPIPE_SZ); /* -1 on a file */
      widened = 1;
      if (size > 0 && size < wide_pipe) fcntl(0, F_SETPIPE_SZ, wide_pipe);
    }
  }
}
