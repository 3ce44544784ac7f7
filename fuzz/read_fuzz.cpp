// Arbitrary bytes read as a run of numbers, every read checked against a
// reference made another way: the syntax by a scanner of its own, the value by
// the C library's strtof, the states by the rules of reading. Every value read
// is also written, and the text checked for its form and its digits.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "binary32.hpp"
#include "hex_float.hpp"
#include "scan.hpp"
#include "split_source.hpp"
#include "write.hpp"

namespace {

[[noreturn]] void fault(std::string_view input, std::size_t at, const std::string& what) {
  std::fprintf(stderr, "at byte %zu of %zu: %s\n", at, input.size(), what.c_str());
  std::abort();
}

std::string yes_no(bool b) { return b ? "yes" : "no"; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- the reference reader ----

struct token {
  std::size_t end;  // one past the last character taken
  bool complete;
};

// Takes what can continue a number from `i` on: a sign, digits with at most
// one point, and after a digit an exponent letter, a sign and digits.
token scan(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t j) { return j < s.size() ? s[j] : '\0'; };
  if (at(i) == '+' || at(i) == '-') ++i;
  bool digits = false;
  bool point = false;
  for (;; ++i) {
    if (i < s.size() && is_digit(s[i]))
      digits = true;
    else if (at(i) == '.' && !point)
      point = true;
    else
      break;
  }
  if (!digits || (at(i) != 'e' && at(i) != 'E')) return {i, digits};
  ++i;
  if (at(i) == '+' || at(i) == '-') ++i;
  const std::size_t first = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return {i, i > first};
}

// Short enough for strtof to take as it is.
constexpr std::size_t direct_length = 200;
// Kept significant digits of a longer number. Every float and every midpoint
// between two has at most 113, so all of them near the value lie on this grid
// of 150 digits, and a 1 after the kept digits (when a non-zero one was
// dropped) keeps the value inside the same gap of the grid: it rounds alike.
constexpr std::size_t kept_digits = 150;
// Decades beyond any float or its rounding threshold: 10^50 overflows, 10^-60
// is below half the smallest subnormal.
constexpr std::int64_t overflow_decade = 50;
constexpr std::int64_t underflow_decade = -60;
// An exponent this large already decides the result; inputs are far shorter,
// so adding the number's own digit count cannot overflow.
constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;

// A text that strtof rounds as it would round the complete number `t`.
std::string bounded_copy(std::string_view t) {
  if (t.size() <= direct_length) return std::string(t);
  std::size_t i = 0;
  std::string sign;
  if (t[0] == '+' || t[0] == '-') sign = t[i++];
  std::string significant;
  std::int64_t decade = 0;  // value = 0.significant * 10^decade
  bool point = false;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') {
      point = true;
    } else if (significant.empty() && t[i] == '0') {
      if (point) --decade;
    } else {
      if (significant.size() <= kept_digits) significant += t[i];
      if (significant.size() > kept_digits && t[i] != '0') significant.back() = '1';
      if (!point) ++decade;
    }
  }
  std::int64_t exponent = 0;
  if (i < t.size()) {
    bool negative = false;
    if (t[++i] == '+' || t[i] == '-') negative = t[i++] == '-';
    for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), exponent_cap);
    if (negative) exponent = -exponent;
  }
  if (significant.empty()) return sign + "0";
  decade += exponent;
  if (decade > overflow_decade) return sign + "1e" + std::to_string(overflow_decade);
  if (decade < underflow_decade) return sign + "0";
  return sign + "0." + significant + 'e' + std::to_string(decade);
}

// ---- the form of a written number ----

// The written text of v: '-' exactly for a negative sign; "0" for a zero;
// otherwise six digits of printf's rounding without trailing zeros, fixed for
// decimal exponents in [-4, 6) and scientific with exponent_width or more
// exponent digits (no more than needed) outside.
void check_written(std::string_view input, std::size_t at, float v, int exponent_width) {
  const console::number_text written = console::format_number(v, exponent_width);
  const std::string text(written.view());
  const auto bad = [&](const char* why) {
    fault(input, at,
          "wrote " + hex(v) + " as \"" + text + "\" (width " + std::to_string(exponent_width) + "): " + why);
  };
  std::size_t i = 0;
  if (std::signbit(v) != (!text.empty() && text[0] == '-')) bad("sign");
  if (std::signbit(v)) ++i;
  if (v == 0) {
    if (text.substr(i) != "0") bad("zero");
    return;
  }
  char six[32];
  std::snprintf(six, sizeof six, "%.5e", static_cast<double>(std::fabs(v)));
  const int x = std::atoi(six + 8);  // after d.ddddde
  std::string want_digits = std::string(1, six[0]) + std::string(six + 2, 5);
  while (want_digits.back() == '0') want_digits.pop_back();

  std::size_t end = i;
  while (end < text.size() && (is_digit(text[end]) || text[end] == '.')) ++end;
  const std::string_view mantissa = std::string_view(text).substr(i, end - i);
  const std::size_t point = mantissa.find('.');
  if (point != mantissa.rfind('.')) bad("two points");
  const int integer_digits = static_cast<int>(point == std::string_view::npos ? mantissa.size() : point);
  if (integer_digits == 0 || point + 1 == mantissa.size()) bad("a point without digits on both sides");
  if (integer_digits > 1 && mantissa[0] == '0') bad("a leading zero");
  if (point != std::string_view::npos && mantissa.back() == '0') bad("a trailing zero in the fraction");
  std::string digits;    // the significant ones, from the first non-zero on
  int first_decade = 0;  // the decimal exponent of the first of them
  for (int k = 0; k < static_cast<int>(mantissa.size()); ++k) {
    if (mantissa[k] == '.' || (digits.empty() && mantissa[k] == '0')) continue;
    if (digits.empty()) first_decade = k < integer_digits ? integer_digits - 1 - k : integer_digits - k;
    digits += mantissa[k];
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();  // an integer's own zeros
  if (digits != want_digits) bad(("digits, want " + want_digits).c_str());
  i = end;
  const bool scientific = i < text.size();
  if (scientific) {
    if (integer_digits != 1) bad("scientific with more than one integer digit");
    if (text[i] != 'e' || i + 2 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-'))
      bad("exponent letter and sign");
    const std::string e = text.substr(i + 2);
    for (char c : e)
      if (!is_digit(c)) bad("exponent digits");
    const int magnitude = std::atoi(e.c_str());
    const std::size_t needed = std::to_string(magnitude).size();
    if (e.size() != std::max<std::size_t>(exponent_width, needed)) bad("exponent width");
    if ((text[i + 1] == '-' ? -magnitude : magnitude) != x) bad("exponent value");
    if (x >= -4 && x < 6) bad("scientific in the fixed range");
  } else {
    if (first_decade != x) bad("point in the wrong place");
    if (x < -4 || x >= 6) bad("fixed outside the fixed range");
  }
}

// ---- the run ----

void check_run(std::string_view input) {
  const char* next = input.data();
  const char* const end = next + input.size();
  console::input_state state;
  std::size_t pos = 0;
  bool failed = false;
  bool at_end = false;
  // A pattern the reader never makes (it has no NaN), to see whether a read stored anything.
  const float untouched = console::binary32::encode({false, console::binary32::special_field, 0x20'0001});
  // Every successful read takes a digit, so the run ends by a failed read or
  // at the end. No read takes place after them: that is the dialogue's rule,
  // in console::read_number, which the programs' tests hold.
  while (!failed && !at_end) {
    float want = untouched;
    std::size_t want_pos = pos;
    {
      while (pos < input.size() && is_space(input[pos])) ++pos;
      want_pos = pos;
      if (pos == input.size()) {
        at_end = failed = true;  // the number stays as it was
      } else {
        const token t = scan(input, pos);
        want_pos = t.end;
        at_end = t.end == input.size();  // the number still counts as read
        if (!t.complete) {
          want = 0;
          failed = true;
        } else {
          const std::string copy = bounded_copy(input.substr(pos, t.end - pos));
          want = std::strtof(copy.c_str(), nullptr);
          if (std::isinf(want)) {
            want = std::copysign(FLT_MAX, want);
            failed = true;
          }
        }
      }
    }
    const std::size_t start = pos;
    pos = want_pos;

    float got = untouched;
    const console::read_result r = console::parse_number(next, end, got);
    next = r.ptr;
    state = {r.failed, r.at_end};
    const auto consumed = static_cast<std::size_t>(next - input.data());
    if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(want))
      fault(input, start, "read " + hex(got) + ", want " + hex(want));
    if (state.failed != failed || consumed != want_pos)
      fault(input, start,
            "failed " + yes_no(state.failed) + " after " + std::to_string(consumed) + ", want " +
                yes_no(failed) + " after " + std::to_string(want_pos));
    if (state.at_end != at_end) fault(input, start, "at_end " + yes_no(state.at_end));
    if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(untouched)) {
      check_written(input, start, got, 3);
      check_written(input, start, got, 2);
    }
  }
}

// The same run with the held bytes cut at every place where a number may
// stand, as standard input's buffer cuts it: the inlined scan stops there,
// and the cold way must read the number across the cut. It must read what
// the whole text gives, and leave the same bytes.
void check_cut_runs(std::string_view input) {
  struct read {
    std::uint32_t bits;
    std::size_t consumed;
    console::input_state state;
  };
  const auto run = [](auto& in) {
    std::vector<read> reads;
    console::input_state state;
    while (!state.failed && !state.at_end) {
      float v = 0;
      console::scan_number(in, state, v);
      reads.push_back({std::bit_cast<std::uint32_t>(v), in.consumed(), state});
    }
    return reads;
  };
  split_source whole(input, input.size());
  const std::vector<read> want = run(whole);
  // Every cut of a short input; of a long one, those in its first bytes.
  constexpr std::size_t cuts = 64;
  for (std::size_t cut = 1; cut < input.size() && cut <= cuts; ++cut) {
    split_source split(input, cut);
    const std::vector<read> got = run(split);
    for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
      if (i >= want.size() || i >= got.size())
        fault(input, cut,
              "cut after " + std::to_string(cut) + ": " + std::to_string(got.size()) + " reads, want " +
                  std::to_string(want.size()));
      const read& g = got[i];
      const read& w = want[i];
      if (g.bits != w.bits || g.consumed != w.consumed || g.state.failed != w.state.failed ||
          g.state.at_end != w.state.at_end)
        fault(input, cut,
              "cut after " + std::to_string(cut) + ", read " + std::to_string(i) + ": " +
                  hex(std::bit_cast<float>(g.bits)) + " after " + std::to_string(g.consumed) + ", want " +
                  hex(std::bit_cast<float>(w.bits)) + " after " + std::to_string(w.consumed));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_run(input);
  check_cut_runs(input);
  return 0;
}
