// The built programs, started through real pipes: exact bytes on standard
// output, nothing on standard error, exit status 0.

#include <gtest/gtest.h>

#include <string>

#include "dialogue.hpp"
#include "run_program.hpp"

namespace {

struct session {
  std::string input;
  std::string written;  // after the prompts
};

std::ostream& operator<<(std::ostream& os, const session& s) { return os << '"' << s.input << '"'; }

void expect_run(const std::string& program, const std::string& prompts, const session& s,
                const run_options& base = {}) {
  run_options options = base;
  options.input = s.input;
  const run_result r = run_program(program, options);
  EXPECT_EQ(r.out, prompts + s.written) << "input: \"" << s.input << '"';
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.signal, 0);
}

class power_table : public testing::TestWithParam<session> {};
TEST_P(power_table, writes_the_result_line) { expect_run(power_program(), power_prompts, GetParam()); }
INSTANTIATE_TEST_SUITE_P(
    typical, power_table,
    testing::Values(session{"2\n10\n", "2^10 = 1024"}, session{"2\n0.5\n", "2^0.5 = 1.41421"},
                    session{"1.5\n2\n", "1.5^2 = 2.25"}, session{"3\n0.1\n", "3^0.1 = 1.11612"},
                    session{"-2\n3\n", "-2^3 = -8"}, session{"10\n7\n", "10^7 = 1e+007"},
                    session{"2\n-20\n", "2^-20 = 9.53674e-007"}, session{"0\n0\n", "0^0 = 1"},
                    session{"0\n-1\n", "0^-1 = inf"}, session{"-8\n0.5\n", "-8^0.5 = nan"},
                    session{"10\n40\n", "10^40 = inf"}));
INSTANTIATE_TEST_SUITE_P(
    special_cases, power_table,
    testing::Values(session{"-0\n-1\n", "-0^-1 = -inf"}, session{"-0\n3\n", "-0^3 = -0"},
                    session{"1\n1e39\n", "1^3.40282e+038 = 1"},  // overflow fails, but the value is kept
                    session{"-2\n0.5\n", "-2^0.5 = nan"}, session{"-3\n2\n", "-3^2 = 9"},
                    session{"2\n128\n", "2^128 = inf"},  // finite in double, infinite in float
                    session{"2\n-149\n", "2^-149 = 1.4013e-045"}, session{"2\n-150\n", "2^-150 = 0"}));
INSTANTIATE_TEST_SUITE_P(
    as_read_not_as_typed, power_table,
    testing::Values(session{"0.10\n1\n", "0.1^1 = 0.1"}, session{"1e2\n1\n", "100^1 = 100"},
                    session{"1234567\n1\n", "1.23457e+006^1 = 1.23457e+006"},
                    session{"  \t\n\n 2 10", "2^10 = 1024"},  // white space, two on a line, no line end
                    session{"+2\n.5\n", "2^0.5 = 1.41421"},
                    // A tie, (2^24 + 1) * 2^36, to even with zeros after its point and the
                    // next number in the same eight bytes; the float above prints 8.07793e-028.
                    session{"1152921573326323712.00\n-1.5\n", "1.15292e+018^-1.5 = 8.07794e-028"}));
// The power of the doubles, rounded once: the float power, or a power of
// numbers narrowed first, rounds these the other way across a sixth digit.
INSTANTIATE_TEST_SUITE_P(
    double_power, power_table,
    testing::Values(session{"29\n5\n", "29^5 = 2.05111e+007"},  // 20511149, a tie between two floats
                    session{"841\n2.5\n", "841^2.5 = 2.05111e+007"},
                    session{"80\n16.7\n", "80^16.7 = 6.04789e+031"},
                    session{"1.91\n13.4\n", "1.91^13.4 = 5832.39"},
                    session{"4.34\n-0.1\n", "4.34^-0.1 = 0.863477"},
                    session{"0.88\n-7.2\n", "0.88^-7.2 = 2.5103"}));
INSTANTIATE_TEST_SUITE_P(
    failed_reads, power_table,
    testing::Values(session{"2 x\n", "2^0 = 1"},    // the exponent fails and holds 0
                    session{"2x\n3\n", "2^0 = 1"},  // x fails the second read; 3 is never read
                    session{"x\n3\n", "0^0 = 1"},   // a failed base leaves the exponent untouched
                    session{"1e\n3\n", "0^0 = 1"}, session{"-\n3\n", "0^0 = 1"},
                    session{"1e39\n2\n", "3.40282e+038^0 = 1"}, session{"", "0^0 = 1"},  // nothing at all
                    session{"   \n", "0^0 = 1"},                                         // only white space
                    session{"5", "5^0 = 1"},  // the end right behind the base
                    session{"1.2.3\n", "1.2^0.3 = 1.05622"}));

class cylinder_table : public testing::TestWithParam<session> {};
TEST_P(cylinder_table, writes_area_and_volume) {
  expect_run(cylinder_program(), cylinder_prompts, GetParam());
}
session cylinder(const std::string& input, const std::string& area, const std::string& volume) {
  return {input, areas(area, volume)};
}
INSTANTIATE_TEST_SUITE_P(
    typical, cylinder_table,
    testing::Values(cylinder("1\n1\n", "12.56", "3.14"), cylinder("2\n3\n", "62.8", "37.68"),
                    cylinder("0.5\n2\n", "7.85", "1.57"), cylinder("3\n4\n", "131.88", "113.04"),
                    cylinder("10\n10\n", "1256", "3140"), cylinder("5\n0\n", "157", "0"),
                    cylinder("0\n5\n", "0", "0"), cylinder("-1\n1\n", "2.09808e-007", "3.14"),
                    cylinder("1e20\n1\n", "inf", "inf")));
INSTANTIATE_TEST_SUITE_P(precision, cylinder_table,
                         testing::Values(
                             // A fused multiply-add of the side into the bases moves the last digit to ...21.
                             cylinder("-0.703109324\n0.703109324\n", "-8.38722e-008", "1.09144"),
                             cylinder("1e20\n-1\n", "inf", "-inf"), cylinder("1e20\n0\n", "inf", "nan"),
                             cylinder("5 x\n", "157", "0"), cylinder("", "0", "0"), cylinder("x", "0", "0")));
// The base area is (3.14 * r) * r, in double: 3.14 * (r * r) rounds these to
// another float, which moves the sixth digit of the volume (the first four)
// or of the area (the last two).
INSTANTIATE_TEST_SUITE_P(base_area_order, cylinder_table,
                         testing::Values(cylinder("3470\n2\n", "7.56604e+007", "7.56169e+007"),
                                         cylinder("-3470\n-2\n", "7.56604e+007", "-7.56169e+007"),
                                         cylinder("3970\n2\n", "9.90283e+007", "9.89785e+007"),
                                         cylinder("16680\n3\n", "1.74755e+009", "2.62086e+009"),
                                         cylinder("8940\n2\n", "5.02033e+008", "5.0192e+008"),
                                         cylinder("15880\n1\n", "1.58376e+009", "7.91828e+008")));
// The side is (6.28 * r) * h, in double: 6.28 * (r * h) rounds to another
// double, which shows where the bases and the side nearly cancel (0.0086714).
INSTANTIATE_TEST_SUITE_P(side_order, cylinder_table,
                         testing::Values(cylinder("521.833679\n-521.833679\n", "0.00867139",
                                                  "-4.46196e+008")));
// Twice the base area overflows float, so the surface is infinite whatever the
// side: adding the side in double before both bases, or the bases in double,
// or the side in float would give a finite number or nan here.
INSTANTIATE_TEST_SUITE_P(twice_the_base_overflows, cylinder_table,
                         testing::Values(cylinder("7.4e18\n-5e18\n", "inf", "-inf"),
                                         cylinder("9e18\n-1e19\n", "inf", "-inf"),
                                         cylinder("1e19\n-1e19\n", "inf", "-inf"),
                                         cylinder("1.04e19\n-1e19\n", "inf", "-inf")));

run_options with_variable(const char* value) {
  run_options o;
  o.env = {{"PRINTF_EXPONENT_DIGITS", value}};
  return o;
}

// Whether a value of the variable asks for two digits or three; that it is
// looked up afresh for every number is the writer's own test.
TEST(exponent_variable, sets_the_exponent_width_of_a_run) {
  const session s{"1000000\n1\n", "1e+06^1 = 1e+06"};
  for (const char* two : {"2", "0", "1", "2x", "10"})
    expect_run(power_program(), power_prompts, s, with_variable(two));
  const session three{"1000000\n1\n", "1e+006^1 = 1e+006"};
  for (const char* other : {"5", "", "3", " 2", "\x01"})
    expect_run(power_program(), power_prompts, three, with_variable(other));
}

TEST(prompt, stands_on_the_output_before_the_program_waits) {
  const dialogue_result power =
      run_dialogue(power_program(), {{power_base_prompt, "2\n"}, {power_exponent_prompt, "10\n"}});
  EXPECT_TRUE(power.prompts_seen) << power.out;
  EXPECT_EQ(power.out, power_prompts + "2^10 = 1024");
  EXPECT_EQ(power.exit_code, 0);
  const dialogue_result cyl =
      run_dialogue(cylinder_program(), {{cylinder_radius_prompt, "1\n"}, {cylinder_height_prompt, "1\n"}});
  EXPECT_TRUE(cyl.prompts_seen) << cyl.out;
  EXPECT_EQ(cyl.out, cylinder_prompts + areas("12.56", "3.14"));
}

}  // namespace
