/* The floor of a whole run: exec, the two prompts and a result written with
   raw write calls, exit. Linked statically, without the C++ runtime. */
#include <unistd.h>

static void put(const char* s, size_t n) {
  if (write(1, s, n) < 0) return; /* as the programs do, ignore a failed write */
}

int main(void) {
  put("Podaj podstawe: ", 16);
  put("Podaj wykladnik: ", 17);
  put("2^10 = 1024", 11);
  return 0;
}
