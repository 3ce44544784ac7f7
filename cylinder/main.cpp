#include "console.hpp"
#include "fp_policy.hpp"

namespace {

constexpr double pi = 3.14;
constexpr double dwa_pi = 6.28;  // exactly twice the double 3.14

float pole_kola(float r) {
  const auto promien = static_cast<double>(r);
  return static_cast<float>(pi * promien * promien);
}

}  // namespace

int main() {
  float promien = 0;  // a read that takes nothing leaves 0 here
  float wysokosc = 0;
  console::write_text("Podaj promien podstawy walca: ");
  console::read_number(promien);
  console::write_text("Podaj wysokosc walca: ");
  console::read_number(wysokosc);
  const float podstawa = pole_kola(promien);
  // The two bases enter already rounded to float; the side stays in double.
  const float podstawy = podstawa + podstawa;
  const double bok = dwa_pi * static_cast<double>(promien) * static_cast<double>(wysokosc);
  const auto pole = static_cast<float>(static_cast<double>(podstawy) + bok);
  console::write_text("Pole walca jest rowne: ");
  console::write_number(pole);
  console::end_line();
  // The base once more, and the volume in float alone.
  const float objetosc = pole_kola(promien) * wysokosc;
  console::write_text("Objetosc walca jest rowna: ");
  console::write_number(objetosc);
  return 0;
}
