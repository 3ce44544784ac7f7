/*
 * Reads two floats and writes the first raised to the second, as in 2^3 = 8.
 */
#include <cmath>

#include "console.hpp"
#include "fp_policy.hpp"

int main() {
  float podstawa = 0;  // a read that takes nothing leaves 0 here
  float wykladnik = 0;
  console::write_text("Podaj podstawe: ");
  console::read_number(podstawa);
  console::write_text("Podaj wykladnik: ");
  console::read_number(wykladnik);
  // The power is taken in double and narrowed to float once; with both inputs left at 0, pow gives
  // 1.
  const auto wynik =
      static_cast<float>(std::pow(static_cast<double>(podstawa), static_cast<double>(wykladnik)));
  console::write_number(podstawa);
  console::write_text("^");
  console::write_number(wykladnik);
  console::write_text(" = ");
  console::write_number(wynik);
  return 0;
}
