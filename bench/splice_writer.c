/* A writer that copies nothing: it moves the file named by its argument into
   standard output, a pipe, with splice(2), so that the pages of the file go
   into the pipe as they are. Set against cat, whose copy through its own
   buffer is the slower side of a pipe; here the reader is. The pipe is
   widened to 1 MiB first, as the programs and the read() floor widen theirs,
   so that both sides meet the same pipe.

     splice_writer FILE | reader */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  enum { wide_pipe = 1 << 20 };
  if (argc != 2) {
    fputs("usage: splice_writer FILE\n", stderr);
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) {
    perror(argv[1]);
    return 2;
  }
  /* The reader may end before the writer asks for the end of the file: its
     last number ends in front of the bytes it leaves. The splice after the
     last one then meets a pipe with no reader, which must be EPIPE below,
     not a SIGPIPE that ends this writer with a failure. */
  signal(SIGPIPE, SIG_IGN);
  fcntl(1, F_SETPIPE_SZ, wide_pipe);
  for (;;) {
    const ssize_t n = splice(in, NULL, 1, NULL, wide_pipe, SPLICE_F_MOVE);
    if (n == 0) return 0;
    if (n < 0 && errno != EINTR) {
      /* The reader has gone: what it did not read is its own to leave. */
      return errno == EPIPE ? 0 : 1;
    }
  }
}
