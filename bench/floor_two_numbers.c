/* The floor of a whole run that does a whole run's work: the first prompt,
   standard input read with one read call into a 64 KiB buffer, the first
   number's digits taken, the second prompt, the second number's digits, the
   result written, exit; linked as the programs are (a static PIE when they
   are), without the C++ runtime. The digits are only stepped over, and the
   result is the fixed text of the answers 2 and 10: no work is cheaper and
   still reads the two numbers. */
#include <unistd.h>

static void put(const char* s, size_t n) {
  if (write(1, s, n) < 0) return; /* as the programs do, ignore a failed write */
}

static char buffer[64 * 1024];
static size_t held;
static size_t at;

/* Steps over white space and then over one number's bytes. */
static void take_number(void) {
  if (at == held) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    held = n > 0 ? (size_t)n : 0;
    at = 0;
  }
  while (at < held && (buffer[at] == ' ' || buffer[at] == '\n')) ++at;
  while (at < held && buffer[at] != ' ' && buffer[at] != '\n') ++at;
}

int main(void) {
  put("Podaj podstawe: ", 16);
  take_number();
  put("Podaj wykladnik: ", 17);
  take_number();
  put("2^10 = 1024", 11);
  return 0;
}
