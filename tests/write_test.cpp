// The number writer: six correctly rounded digits, the fixed or scientific form,
// the exponent width, and the special values.

#include "write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "console.hpp"
#include "hex_float.hpp"

namespace {

struct text_case {
  float value;
  const char* three;  // with exponents of at least three digits
  const char* two;    // with at least two
};

void PrintTo(const text_case& c, std::ostream* os) { *os << hex(c.value); }

class writer : public testing::TestWithParam<text_case> {};

TEST_P(writer, writes_six_digits_in_the_right_form) {
  const text_case& c = GetParam();
  EXPECT_EQ(std::string(console::format_number(c.value, 3).view()), c.three) << hex(c.value);
  EXPECT_EQ(std::string(console::format_number(c.value, 2).view()), c.two) << hex(c.value);
}

constexpr float max_float = std::numeric_limits<float>::max();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    forms, writer,
    testing::Values(text_case{1024, "1024", "1024"}, text_case{2.5f, "2.5", "2.5"},
                    text_case{0.1f, "0.1", "0.1"}, text_case{123456, "123456", "123456"},
                    text_case{1234567, "1.23457e+006", "1.23457e+06"}, text_case{1e6f, "1e+006", "1e+06"},
                    text_case{999999, "999999", "999999"}, text_case{0.0001f, "0.0001", "0.0001"},
                    text_case{0.00001f, "1e-005", "1e-05"}, text_case{1.f / 3, "0.333333", "0.333333"},
                    text_case{-1.f / 3, "-0.333333", "-0.333333"},
                    text_case{0.000123456f, "0.000123456", "0.000123456"},
                    text_case{9.53674e-7f, "9.53674e-007", "9.53674e-07"},
                    text_case{1.41421356f, "1.41421", "1.41421"}, text_case{100, "100", "100"}));

// Rounding that carries into a new decade moves the form with it.
INSTANTIATE_TEST_SUITE_P(
    rounding, writer,
    testing::Values(text_case{100000.5f, "100000", "100000"},  // an exact tie goes to even
                    text_case{100001.5f, "100002", "100002"},
                    text_case{1234565, "1.23456e+006", "1.23456e+06"},
                    text_case{1234575, "1.23458e+006", "1.23458e+06"},
                    text_case{std::nextafter(1234565.f, 2e6f), "1.23457e+006", "1.23457e+06"},
                    text_case{999999.5f, "1e+006", "1e+06"},  // carries out of fixed form
                    text_case{999999.4375f, "999999", "999999"},
                    text_case{0x1.a36e22p-14f, "0.0001", "0.0001"},  // carries into fixed form
                    text_case{0x1.a36e2p-14f, "9.99999e-005", "9.99999e-05"},
                    text_case{0x1.ffffeep-1f, "0.999999", "0.999999"}, text_case{0x1.fffffp-1f, "1", "1"}));

INSTANTIATE_TEST_SUITE_P(
    extremes, writer,
    testing::Values(text_case{max_float, "3.40282e+038", "3.40282e+38"},
                    text_case{-max_float, "-3.40282e+038", "-3.40282e+38"},
                    text_case{std::numeric_limits<float>::min(), "1.17549e-038", "1.17549e-38"},
                    text_case{std::numeric_limits<float>::denorm_min(), "1.4013e-045", "1.4013e-45"},
                    text_case{-std::numeric_limits<float>::denorm_min(), "-1.4013e-045", "-1.4013e-45"},
                    text_case{3 * std::numeric_limits<float>::denorm_min(), "4.2039e-045", "4.2039e-45"},
                    text_case{1e38f, "1e+038", "1e+38"}, text_case{1e-38f, "1e-038", "1e-38"},
                    text_case{8388608, "8.38861e+006", "8.38861e+06"},
                    text_case{16777215, "1.67772e+007", "1.67772e+07"}));

INSTANTIATE_TEST_SUITE_P(specials, writer,
                         testing::Values(text_case{0.f, "0", "0"}, text_case{-0.f, "-0", "-0"},
                                         text_case{inf, "inf", "inf"}, text_case{-inf, "-inf", "-inf"},
                                         text_case{std::bit_cast<float>(0x7fc00000u), "nan", "nan"},
                                         text_case{std::bit_cast<float>(0xffc00000u), "nan", "nan"},
                                         text_case{std::bit_cast<float>(0xff800001u), "nan", "nan"}));

class environment : public testing::Test {
 protected:
  void TearDown() override { unsetenv("PRINTF_EXPONENT_DIGITS"); }
};

TEST_F(environment, first_character_zero_one_or_two_asks_for_two_digits) {
  const struct {
    const char* value;
    int digits;
  } cases[] = {{"2", 2}, {"0", 2}, {"1", 2}, {"2abc", 2}, {"3", 3}, {"5", 3}, {"", 3}, {" 2", 3}, {"-2", 3}};
  for (const auto& c : cases) {
    setenv("PRINTF_EXPONENT_DIGITS", c.value, 1);
    EXPECT_EQ(console::exponent_digits_from_environment(), c.digits) << '"' << c.value << '"';
  }
  unsetenv("PRINTF_EXPONENT_DIGITS");
  EXPECT_EQ(console::exponent_digits_from_environment(), 3);
}

// What `write` puts on standard output, caught in a file behind file descriptor 1.
template <class Write>
std::string standard_output_of(Write write) {
  const std::string path = testing::TempDir() + "write_test_stdout." + std::to_string(getpid());
  std::fflush(stdout);
  const int saved = dup(1);
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (saved < 0 || file < 0) return "(no capture)";
  dup2(file, 1);
  write();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  char buffer[256];
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(file);
  std::remove(path.c_str());
  return text;
}

// The variable changes between the numbers of one run, so a value looked up
// once and kept would show in every number after it.
TEST_F(environment, is_looked_up_for_every_number_written) {
  const std::string out = standard_output_of([] {
    for (const char* value : {"\x01", "2", "5", "1", "\x01"}) {
      if (*value == '\x01')
        unsetenv("PRINTF_EXPONENT_DIGITS");
      else
        setenv("PRINTF_EXPONENT_DIGITS", value, 1);
      console::write_number(1e6f);
      console::write_text(" ");
    }
    console::end_line();  // which writes out what the layer holds
  });
  EXPECT_EQ(out, "1e+006 1e+06 1e+006 1e+06 1e+006 \n");
}

// Every binade and both signs, against the C library's digits: a wider net than
// the tables above, quick enough for every run.
TEST(differential, agrees_with_printf_digits_across_binades) {
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x3fb) {
    for (const float f : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
      char want[32];
      std::snprintf(want, sizeof want, "%g", static_cast<double>(f));
      std::string w = want;
      // printf writes two exponent digits here: widen to three.
      if (const auto e = w.find('e'); e != std::string::npos && w.size() - e == 4)
        w = w.substr(0, e + 2) + '0' + w.substr(e + 2);
      ASSERT_EQ(std::string(console::format_number(f, 3).view()), w) << hex(f);
    }
  }
}

}  // namespace
