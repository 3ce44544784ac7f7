// The reader that the standard library offers: two numbers by std::cin >> float.
#include <iostream>

int main() {
  float a = 0;
  float b = 0;
  std::cin >> a >> b;
  std::cout << a << ' ' << b;
  return 0;
}
