// The number reader, through its entry over text in memory and over sources
// of its own. On failure each case prints its input and the value as a hex
// float.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "byte_source.hpp"
#include "decimal.hpp"
#include "hex_float.hpp"
#include "scan.hpp"
#include "text_source.hpp"

namespace {

using console::input_state;

constexpr float max_float = std::numeric_limits<float>::max();
constexpr float min_subnormal = std::numeric_limits<float>::denorm_min();

struct one_read {
  float value;
  input_state state;
  std::size_t consumed;
};

// Through the entry over text in memory.
one_read read_once(std::string_view text, float start = -12345.f) {
  float value = start;
  const console::read_result r = console::parse_number(text.data(), text.data() + text.size(), value);
  return {value, {r.failed, r.at_end}, static_cast<std::size_t>(r.ptr - text.data())};
}

// Same bits, so that -0 differs from 0.
void expect_bits(std::string_view input, float got, float want) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
      << "input \"" << (input.size() > 80 ? std::string(input.substr(0, 80)) + "..." : std::string(input))
      << "\" read " << hex(got) << ", want " << hex(want);
}

// ---- syntax, states, and what stays in the input ----

struct syntax_case {
  const char* input;
  float value;
  bool failed;
  bool at_end;
  std::size_t consumed;
};

void PrintTo(const syntax_case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class syntax : public testing::TestWithParam<syntax_case> {};

TEST_P(syntax, takes_what_can_continue_a_number) {
  const syntax_case& c = GetParam();
  const one_read r = read_once(c.input);
  expect_bits(c.input, r.value, c.value);
  EXPECT_EQ(r.state.failed, c.failed) << c.input;
  EXPECT_EQ(r.state.at_end, c.at_end) << c.input;
  EXPECT_EQ(r.consumed, c.consumed) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    forms, syntax,
    testing::Values(syntax_case{"7\n", 7, false, false, 1}, syntax_case{"7", 7, false, true, 1},
                    syntax_case{"+7 ", 7, false, false, 2}, syntax_case{"-7 ", -7, false, false, 2},
                    syntax_case{"5.", 5, false, true, 2}, syntax_case{".5", 0.5f, false, true, 2},
                    syntax_case{"-.5e1", -5, false, true, 5}, syntax_case{"1.2.3", 1.2f, false, false, 3},
                    syntax_case{"2x", 2, false, false, 1}, syntax_case{"1E2", 100, false, true, 3},
                    syntax_case{"1e+2", 100, false, true, 4}, syntax_case{"1e-2;", 0.01f, false, false, 4},
                    syntax_case{"007", 7, false, true, 3}, syntax_case{"-0", -0.f, false, true, 2},
                    syntax_case{"0e99999", 0, false, true, 7}, syntax_case{"1e2e3", 100, false, false, 3},
                    syntax_case{"1.e1", 10, false, true, 4}, syntax_case{"1e2.5", 100, false, false, 3},
                    // Complete reads of a prefix: no hexadecimal form, no decimal comma.
                    syntax_case{"0x1p3", 0, false, false, 1}, syntax_case{"1,5", 1, false, false, 1}));

INSTANTIATE_TEST_SUITE_P(
    incomplete, syntax,
    testing::Values(syntax_case{"1e", 0, true, true, 2}, syntax_case{"1ex", 0, true, false, 2},
                    syntax_case{"1e+", 0, true, true, 3}, syntax_case{"1e- 5", 0, true, false, 3},
                    syntax_case{".e5", 0, true, false, 1}, syntax_case{"- ", 0, true, false, 1},
                    syntax_case{"-", 0, true, true, 1}, syntax_case{"+-5", 0, true, false, 1},
                    syntax_case{".", 0, true, true, 1}, syntax_case{"..5", 0, true, false, 1},
                    syntax_case{"x", 0, true, false, 0}, syntax_case{"e5", 0, true, false, 0},
                    syntax_case{"inf", 0, true, false, 0}, syntax_case{"nan", 0, true, false, 0},
                    syntax_case{"\xa0"
                                "1",
                                0, true, false, 0}));

INSTANTIATE_TEST_SUITE_P(white_space, syntax,
                         testing::Values(syntax_case{" \t\n\v\f\r7 ", 7, false, false, 7},
                                         syntax_case{"\n\n  \t", -12345.f, true, true, 5},
                                         syntax_case{"", -12345.f, true, true,
                                                     0},  // untouched, at its end, failed
                                         syntax_case{"\x85"
                                                     "7",
                                                     0, true, false, 0}));  // no other byte counts as space

TEST(syntax, a_nul_byte_is_no_white_space) {
  const one_read r =
      read_once(std::string_view("\0"
                                 "7",
                                 2));
  expect_bits("\\0 7", r.value, 0);
  EXPECT_TRUE(r.state.failed);
  EXPECT_EQ(r.consumed, 0u);
}

// What one read leaves for the next: the state and the bytes not taken. A
// second read takes place only where the first left the input good; that no
// read takes place after a failure or the end is the dialogue's rule, in
// console::read_number, and the programs' failed_reads tests hold it.
TEST(states, each_read_leaves_the_state_and_the_rest_of_the_input) {
  struct sequence {
    const char* input;
    float first, second;
    bool failed, at_end;
    std::size_t consumed;
  };
  const sequence cases[] = {
      {"2 10", 2, 10, false, true, 4},
      {"2x 10", 2, 0, true, false, 1},
      {"7\n", 7, -1, true, true, 2},  // the line end is skipped, then the input ends
      {"5", 5, -1, false, true, 1},   // ended right behind the number, which still counts as read
      {"1e39 3", max_float, -1, true, false, 4},
      {"", -1, -1, true, true, 0},
  };
  for (const sequence& s : cases) {
    float a = -1;
    float b = -1;
    const std::string_view text = s.input;
    one_read r = read_once(text, a);
    a = r.value;
    if (!r.state.failed && !r.state.at_end) {
      const one_read second = read_once(text.substr(r.consumed), b);
      b = second.value;
      r = {b, second.state, r.consumed + second.consumed};
    }
    expect_bits(s.input, a, s.first);
    expect_bits(s.input, b, s.second);
    EXPECT_EQ(r.state.failed, s.failed) << s.input;
    EXPECT_EQ(r.state.at_end, s.at_end) << s.input;
    EXPECT_EQ(r.consumed, s.consumed) << s.input;
  }
}

// ---- rounding ----

struct value_case {
  std::string input;
  float value;
  bool failed = false;
};

void PrintTo(const value_case& c, std::ostream* os) { *os << '"' << c.input.substr(0, 40) << '"'; }

class rounding : public testing::TestWithParam<value_case> {};

TEST_P(rounding, gives_the_nearest_float_ties_to_even) {
  const value_case& c = GetParam();
  const one_read r = read_once(c.input);
  expect_bits(c.input, r.value, c.value);
  EXPECT_EQ(r.state.failed, c.failed) << c.input;
  EXPECT_EQ(r.consumed, c.input.size()) << c.input;
}

const std::string tie_after_one = "1.000000059604644775390625";  // 1 + 2^-24
const std::string half_min_subnormal =                           // 2^-150
    "7."
    "00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625"
    "e-46";
const std::string three_half_min_subnormal =  // 3 * 2^-150
    "2."
    "10194769648722560638559437493487419692039291281477365763560242583468662402879090222995728254318237304687"
    "5e-45";
// (2^24 - 1) * 2^-150: the midpoint between the largest subnormal and the smallest
// normal, one of the longest midpoints (113 significant digits).
const std::string last_subnormal_tie =
    "1."
    "17549428075736429172788299103576651332285899275899042768296311842500306496517303855853242566809058189392"
    "08984375e-"
    "38";
const std::string overflow_tie = "340282356779733661637539395458142568448";  // FLT_MAX + ulp/2

std::string lower_last_digit(std::string s) {  // just below a tie written out exactly
  const auto e = s.find('e');
  std::size_t i = (e == std::string::npos ? s.size() : e) - 1;
  s[i] = static_cast<char>(s[i] - 1);
  return s;
}

std::string with_tail(std::string s, std::size_t zeros, char last) {  // zeros and a digit after the last one
  const auto e = s.find('e');
  const std::string exponent = e == std::string::npos ? "" : s.substr(e);
  s = s.substr(0, e == std::string::npos ? s.size() : e);
  if (s.find('.') == std::string::npos) s += '.';
  return s + std::string(zeros, '0') + last + exponent;
}

const float one_up = std::nextafter(1.f, 2.f);
const float smallest_normal = std::numeric_limits<float>::min();
const float largest_subnormal = std::nextafter(smallest_normal, 0.f);

INSTANTIATE_TEST_SUITE_P(
    ties, rounding,
    testing::Values(
        value_case{"16777217", 16777216}, value_case{"16777219", 16777220},
        // Ties that the exact way decides, between floats 1 and 2 apart.
        value_case{"8388625.5", 8388626}, value_case{"16777215.5", 16777216},
        value_case{"33554429.0", 33554428}, value_case{"-16777219.0", -16777220},
        value_case{"16777217.0000000000000000000001", 16777218}, value_case{tie_after_one, 1},
        value_case{lower_last_digit(tie_after_one), 1},
        value_case{with_tail(tie_after_one, 1'000'000, '1'), one_up},
        value_case{with_tail(tie_after_one, 1'000'000, '0'), 1},
        // The point, no digit, inside a block of dropped zeros.
        value_case{"16777217" + std::string(1000, '0') + '.' + std::string(1000, '0') + "e-1000", 16777216},
        value_case{"-" + tie_after_one, -1}, value_case{half_min_subnormal, 0},
        value_case{with_tail(half_min_subnormal, 300, '1'), min_subnormal},
        value_case{three_half_min_subnormal, 2 * min_subnormal},
        value_case{lower_last_digit(three_half_min_subnormal), min_subnormal},
        value_case{last_subnormal_tie, smallest_normal},
        value_case{lower_last_digit(last_subnormal_tie), largest_subnormal},
        value_case{with_tail(lower_last_digit(last_subnormal_tie), 5000, '9'), largest_subnormal}));

INSTANTIATE_TEST_SUITE_P(
    range_ends, rounding,
    testing::Values(value_case{"3.4028235e38", max_float}, value_case{"3.40282356e38", max_float},
                    value_case{lower_last_digit(overflow_tie), max_float},
                    value_case{overflow_tie, max_float, true}, value_case{"3.40282357e38", max_float, true},
                    value_case{"1e39", max_float, true}, value_case{"-1e39", -max_float, true},
                    value_case{"1e999999999999999999999999999999", max_float, true}, value_case{"1e-46", 0},
                    value_case{"7.1e-46", min_subnormal}, value_case{"-1e-46", -0.f},
                    value_case{"1.4e-45", min_subnormal}, value_case{"1e-999999999999999999999999999999", 0},
                    value_case{"1.17549435e-38", smallest_normal}, value_case{"0.1", 0.1f},
                    value_case{"3.14", 3.14f}));

// Exponents of 19, 20 and 40 digits, past what 64 bits hold (2^63 and 2^64
// among them, which a counter that wraps would read as a small or negative
// exponent): the counters saturate, on both sides, and keep the sign. A
// non-zero significand overflows or reads as 0, and a zero one stays 0.
TEST(exponent_counters, saturate_past_64_bits) {
  const char* const significands[] = {"1", ".1", "-7.5", "123456789012345678901", "0", "-0.0"};
  const char* const exponents[] = {"1000000000000000000",
                                   "9223372036854775807",
                                   "9223372036854775808",
                                   "9999999999999999999",
                                   "18446744073709551616",
                                   "18446744073709551617",
                                   "99999999999999999999",
                                   "1000000000000000000000000000000000000000",
                                   "9999999999999999999999999999999999999999"};
  for (const char* significand : significands)
    for (const char* exponent : exponents)
      for (const char* sign : {"", "+", "-"}) {
        const std::string input = std::string(significand) + 'e' + sign + exponent;
        const bool negative = significand[0] == '-';
        const bool zero = std::string_view(significand).find_first_of("123456789") == std::string_view::npos;
        const bool overflow = !zero && sign[0] != '-';
        const float magnitude = overflow ? max_float : 0;
        const one_read r = read_once(input);
        expect_bits(input, r.value, negative ? -magnitude : magnitude);
        EXPECT_EQ(r.state.failed, overflow) << input;
        EXPECT_EQ(r.consumed, input.size()) << input;
      }
  // Leading zeros are no digits of size.
  const std::string ten = "1e0000000000000000000000000000000000000001";
  const one_read r = read_once(ten);
  expect_bits(ten, r.value, 10);
  EXPECT_FALSE(r.state.failed) << ten;
}

// Decimals whose nearest double is no guide to their nearest float: a fast way
// through double arithmetic must leave each of them to the exact way.
INSTANTIATE_TEST_SUITE_P(double_rounding, rounding,
                         testing::Values(
                             // 15 digits and 10^-22, both exact doubles: the quotient rounds to a
                             // double that is a float midpoint, and the tie it makes is not the
                             // decimal's (below it here, above it in the next row).
                             value_case{"1.63801692210086e-8", 0x1.1968bep-26f},
                             value_case{"2.65493236284442e-8", 0x1.c81d2ap-26f},
                             value_case{"4.59847306539254e36", 0x1.bad11ep+121f},
                             // 16 digits above 2^53: the digits alone already round as a double.
                             value_case{"9.121946789036883e-7", 0x1.e9bb14p-21f},
                             value_case{"9.281922771858729e37", 0x1.175156p+126f},
                             // 10^23 is no double.
                             value_case{"6.91325419133193e-9", 0x1.db134p-28f},
                             value_case{"7.97028444227246e37", 0x1.dfb1aep+125f}));

// A tie broken by one non-zero digit among the dropped ones, with zeros after
// it: the sticky flag must keep any dropped digit, not only the last one or the
// last eight. Read in blocks and byte by byte.

TEST(sticky, any_dropped_nonzero_digit_breaks_a_tie) {
  // 1 + 2^-24 has 25 significant digits and 16777217 has 8: after 88 and 105
  // zeros the next digit is the first one dropped. The second tie's digits
  // stay before the point, and an exponent brings them back.
  const struct {
    std::string tie;
    std::size_t first_dropped;
    float up;
  } ties[] = {{tie_after_one, 88, one_up}, {"16777217", 105, 16777218.f}};
  for (const auto& t : ties)
    for (const std::size_t zeros_before : {0, 1, 7, 8, 9})
      for (const std::size_t zeros_after : {1, 7, 8, 9, 16, 17, 1000, 65'539})
        for (const char digit : {'1', '9'}) {
          const std::size_t zeros = t.first_dropped + zeros_before;
          std::string s = t.tie + std::string(zeros, '0') + digit + std::string(zeros_after, '0');
          if (t.tie.find('.') == std::string::npos) s += "e-" + std::to_string(zeros + 1 + zeros_after);
          SCOPED_TRACE(testing::Message() << "tie " << t.tie << ", " << zeros_before << " zeros, " << digit
                                          << ", " << zeros_after << " zeros");
          const one_read blocks = read_once(s);
          expect_bits(s, blocks.value, t.up);
          EXPECT_EQ(blocks.consumed, s.size());
          byte_source bytes(s);
          input_state state;
          float value = 0;
          console::scan_number(bytes, state, value);
          expect_bits(s, value, t.up);
        }
}

// Whether a digit after the first nineteen is not zero, found eight at a time,
// must keep a non-zero word that words of zeros follow: here that one digit
// decides the float, however its run is taken. Each number is read from text
// in memory with a line end after it, from a source whose held bytes end
// with it (where the number may go on), and one byte at a time; the layouts put the point before, inside and
// after the dropped run, leading zeros before it, and the digit among the 113 kept ones or past them.
void expect_read_every_way(const std::string& text, float want) {
  const auto expect_read = [&](auto&& in, const char* way) {
    SCOPED_TRACE(way);
    input_state state;
    float value = -1;
    console::scan_number(in, state, value);
    expect_bits(text, value, want);
    EXPECT_FALSE(state.failed) << text.substr(0, 80);
  };
  const std::string line = text + '\n';
  float in_place = -1;
  const console::read_result r = console::parse_number(line.data(), line.data() + line.size(), in_place);
  expect_bits(text, in_place, want);
  EXPECT_FALSE(r.failed) << text.substr(0, 80);
  expect_read(console::text_source(text), "held, may go on");
  expect_read(byte_source(text), "byte by byte");
}

TEST(sticky, a_nonzero_word_before_words_of_zeros) {
  // 1207959552000000000 (19 digits) is the tie 17578125 * 2^36, which the
  // product decides exactly, to the even float below: without the dropped
  // digit. With it the float is the one above.
  const float up = 0x1.0c388ep+60f;
  using layout = std::string (*)(const std::string&);
  const layout layouts[] = {
      [](const std::string& run) { return "1207959552000000000." + run; },
      [](const std::string& run) { return "1207959552000000000" + run + "e-" + std::to_string(run.size()); },
      [](const std::string& run) { return "120795955.2000000000" + run + "e10"; },
      [](const std::string& run) { return "0.0001207959552000000000" + run + "e22"; },
      [](const std::string& run) { return "0001207959552000000000." + run; },
      [](const std::string& run) {
        return "1207959552000000000" + run + ".000000000e-" + std::to_string(run.size());
      },
  };
  for (const layout to_text : layouts)
    for (const std::size_t zeros_before : {0, 7, 8, 9, 15, 94, 95, 300})
      for (const std::size_t zeros_after : {8, 9, 16, 17, 300, 70'000})
        for (const char digit : {'1', '9'}) {
          const std::string run = std::string(zeros_before, '0') + digit + std::string(zeros_after, '0');
          expect_read_every_way(to_text(run), up);
          expect_read_every_way(std::string(1, '-').append(to_text(run)), -up);
          if (HasFailure()) return;
        }
  // Not a tie: 0.1000004969537258148 lies below the midpoint
  // 0.1000004969537258148193359375 of two floats, and those with the
  // dropped digits above it.
  const float above = 0x1.999a2p-4f;
  const struct {
    const char* digits;
    std::size_t zeros;
  } runs[] = {{"999999999", 8}, {"9", 16}, {"2", 300}, {"1933593750000001", 9}};
  for (const auto& r : runs)
    expect_read_every_way(std::string("0.1000004969537258148").append(r.digits).append(r.zeros, '0'), above);
}

// A million of `fill` between head and tail.
std::string run_of(std::string head, char fill, std::string_view tail) {
  return head.append(1'000'000, fill).append(tail);
}

// Exponents that only the sum of two saturated counters decides; after a
// million leading zeros, digits that fill the blocks they are tested in.
INSTANTIATE_TEST_SUITE_P(
    long_input, rounding,
    testing::Values(value_case{run_of("0.", '0', "1e1000001"), 1},
                    value_case{run_of("0.", '0', std::string("1").append(1000, '0').append("e1000001")), 1},
                    value_case{run_of("1", '0', "e-1000000"), 1},
                    value_case{run_of("1", '0', ""), max_float, true}, value_case{run_of("0.", '0', "1"), 0},
                    value_case{run_of("", '0', "2.5"), 2.5f}, value_case{run_of("0.3", '3', ""), 1.f / 3},
                    value_case{run_of("1", '0', ".0e-1000000"), 1}));

// A source that makes a long input on the fly: the reader must keep nothing of it.
class generated_source {
 public:
  generated_source(std::string head, char fill, std::uint64_t count, std::string tail)
      : head_(std::move(head)), tail_(std::move(tail)), fill_(fill), count_(count) {}
  // One byte at a time.
  [[nodiscard]] std::string_view held() const {
    if (pos_ < head_.size()) return std::string_view(head_).substr(pos_, 1);
    if (pos_ - head_.size() < count_) return {&fill_, 1};
    const std::uint64_t t = pos_ - head_.size() - count_;
    return t < tail_.size() ? std::string_view(tail_).substr(t, 1) : std::string_view();
  }
  void skip(std::size_t n) { pos_ += n; }
  [[nodiscard]] int peek() const {
    const std::string_view byte = held();
    return byte.empty() ? -1 : static_cast<unsigned char>(byte[0]);
  }

 private:
  std::string head_, tail_;
  char fill_;
  std::uint64_t count_;
  std::uint64_t pos_ = 0;
};

TEST(long_input, a_hundred_million_digits_decide_a_tie) {
  constexpr std::uint64_t n = 100'000'000;
  struct gen_case {
    generated_source source;
    float value;
  } cases[] = {{{tie_after_one, '0', n, "1"}, one_up},
               {{tie_after_one, '0', n, ""}, 1},
               {{"1", '0', n, "e-100000000"}, 1},
               {{"", '9', n, "e-99999999"}, 10}};
  for (auto& c : cases) {
    input_state state;
    float value = 0;
    console::scan_number(c.source, state, value);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value)) << hex(value);
    EXPECT_FALSE(state.failed);
    EXPECT_TRUE(state.at_end);
  }
}

// The same, held in blocks as standard input holds them, so that the reader
// takes a run of a billion bytes eight at a time.
class generated_blocks {
 public:
  generated_blocks(std::string head, std::uint64_t zeros, std::string tail)
      : head_(std::move(head)), tail_(std::move(tail)), count_(zeros) {}
  [[nodiscard]] int peek() const {
    const std::string_view bytes = held();
    return bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]);
  }
  [[nodiscard]] std::string_view held() const {
    static const std::string block(std::size_t{1} << 16, '0');
    if (pos_ < head_.size()) return std::string_view(head_).substr(pos_);
    if (pos_ - head_.size() < count_)
      return {block.data(), static_cast<std::size_t>(
                                std::min<std::uint64_t>(count_ - (pos_ - head_.size()), block.size()))};
    const std::uint64_t t = pos_ - head_.size() - count_;
    return t < tail_.size() ? std::string_view(tail_).substr(t) : std::string_view();
  }
  void skip(std::size_t n) { pos_ += n; }

 private:
  std::string head_, tail_;
  std::uint64_t count_;
  std::uint64_t pos_ = 0;
};

// More than 10^9 zeros, after the point or dropped before it, and an exponent
// that brings them back: the exponent counters must not stop short of either.
TEST(long_input, a_billion_zeros_and_an_exponent_that_brings_them_back) {
  constexpr std::uint64_t n = 1'000'000'007;
  struct gen_case {
    generated_blocks source;
    float value;
  } cases[] = {{{"0.", n, "1e1000000013"}, 100000},    // 10^-(n+1) * 10^(n+6)
               {{"1", n, "e-1000000002"}, 100000},     // 10^n * 10^-(n-5)
               {{"-0.", n, "5e+1000000007"}, -0.5f}};  // -5 * 10^-(n+1) * 10^n
  for (auto& c : cases) {
    input_state state;
    float value = 0;
    console::scan_number(c.source, state, value);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value))
        << hex(value) << ", want " << hex(c.value);
    EXPECT_FALSE(state.failed);
    EXPECT_TRUE(state.at_end);
  }
}

// ---- against the C library, on random decimals of every shape ----

TEST(differential, agrees_with_strtof_on_random_decimals) {
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 200'000; ++i) {
    std::string s;
    if (rng() % 2 != 0) s += '-';
    const int digits = 1 + static_cast<int>(rng() % (i % 4 == 0 ? 130 : 17));
    const int point = static_cast<int>(rng() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) s += '.';
      s += static_cast<char>('0' + rng() % 10);
    }
    s += 'e' + std::to_string(static_cast<int>(rng() % 110) - 60);
    const float want = std::strtof(s.c_str(), nullptr);
    const bool overflow = std::isinf(want);
    const one_read r = read_once(s);
    expect_bits(s, r.value, overflow ? std::copysign(max_float, want) : want);
    EXPECT_EQ(r.state.failed, overflow) << s;
    if (HasFailure()) break;
  }
}

}  // namespace
