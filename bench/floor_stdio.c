/* The plain C program a whole run is set against: the same dialogue with
   stdio's scanf("%f") and printf("%g"), each prompt flushed before its read
   as the dialogue asks, linked as the programs are (a static PIE when they
   are). stdio leaves a file's offset at the end of the block it read, not
   behind the number: it does less than the programs there, not more. */
#include <math.h>
#include <stdio.h>

int main(void) {
  float base = 0;
  float exponent = 0;
  fputs("Podaj podstawe: ", stdout);
  fflush(stdout);
  if (scanf("%f", &base) == 1) {
    fputs("Podaj wykladnik: ", stdout);
    fflush(stdout);
    if (scanf("%f", &exponent) != 1) exponent = 0;
  } else {
    fputs("Podaj wykladnik: ", stdout);
  }
  printf("%g^%g = %g", (double)base, (double)exponent, (double)(float)pow((double)base, (double)exponent));
  return 0;
}
