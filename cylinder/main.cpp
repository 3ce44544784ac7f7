#include "console.hpp"
#include "fp_policy.hpp"

namespace {

constexpr double pi = 3.14;
constexpr double dwa_pi = 6.28;  // exactly twice the double 3.14

float pole_kola(float r) {
  const auto promien = static_cast<double>(r);
  return static_cast<float>(pi * promien * promien);
}

// The two bases enter already rounded to float; the side stays in double.
float pole_walca(float promien, float wysokosc) {
  const float podstawa = pole_kola(promien);
  const float podstawy = podstawa + podstawa;
  const double bok = dwa_pi * static_cast<double>(promien) * static_cast<double>(wysokosc);
  return static_cast<float>(static_cast<double>(podstawy) + bok);
}

float objetosc_walca(float promien, float wysokosc) { return pole_kola(promien) * wysokosc; }

}  // namespace

int main() {
  float promien = 0;  // a read that takes nothing leaves 0 here
  float wysokosc = 0;
  console::write_text("Podaj promien podstawy walca: ");
  console::read_number(promien);
  console::write_text("Podaj wysokosc walca: ");
  console::read_number(wysokosc);
  console::write_text("Pole walca jest rowne: ");
  console::write_number(pole_walca(promien, wysokosc));
  console::end_line();
  console::write_text("Objetosc walca jest rowna: ");
  console::write_number(objetosc_walca(promien, wysokosc));
  return 0;
}
