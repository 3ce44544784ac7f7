#pragma once
// Digits for the reader's tests: random ones, and the exact digits of a
// float or of a midpoint between two.

#include <cstdio>
#include <random>
#include <string>

inline std::string random_digits(std::mt19937_64& rng, int n) {
  std::string s(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(s.size()) < n) s += static_cast<char>('0' + rng() % 10);
  return s;
}

// The exact decimal digits of a double (every midpoint between two floats is
// one: 25 significant bits) and the decade of the first digit.
struct exact_text {
  std::string digits;
  int decade;
};

inline exact_text exact_digits(double v) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.130e", v);  // beyond the 113 digits a midpoint can have
  const std::string s(buf);
  const std::size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, std::stoi(s.substr(e + 1))};
}
