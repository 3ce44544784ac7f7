#pragma once
// Reading a number: a scanner that takes one character at a time from any
// source and keeps a fixed amount of state whatever the length of the input.

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

// Shared by all reads of a run; neither flag is ever cleared.
struct input_state {
  bool failed = false;
  bool at_end = false;
};

// The significant digits of a decimal, its exponent and whether any non-zero
// digit was dropped: value = digits * 10^exponent, plus a little if sticky.
struct decimal {
  // A binary32 midpoint (m + 1/2) * 2^e has at most 113 significant digits
  // (the longest are odd multiples of 2^-150 below 2^-125), so 113 kept digits
  // and a sticky flag for the rest decide every rounding.
  static constexpr int max_digits = 113;
  // Exponent counters stop here. Any exponent beyond about +-200 already
  // decides the result, and no input shorter than 10^18 characters can make
  // the saturated sum of two such counters differ in sign from the true one.
  static constexpr std::int64_t exponent_limit = 1'000'000'000'000'000'000;

  std::array<std::uint8_t, max_digits> digits{};
  int count = 0;
  bool sticky = false;
  bool negative = false;
  std::int64_t exponent = 0;

  void add_digit(int d, bool after_point) {
    if (count == 0 && d == 0) {  // leading zeros are not stored
      if (after_point) shift(-1);
    } else if (count < max_digits) {
      digits[count++] = static_cast<std::uint8_t>(d);
      if (after_point) shift(-1);
    } else {
      sticky |= d != 0;
      if (!after_point) shift(1);
    }
  }

  void shift(std::int64_t by) {
    exponent += by;
    if (exponent > exponent_limit) exponent = exponent_limit;
    if (exponent < -exponent_limit) exponent = -exponent_limit;
  }
};

struct conversion {
  float value;
  bool overflow;  // the value is the largest finite float of the input's sign
};

// The binary32 nearest to d, ties to even.
conversion to_float(const decimal& d);

namespace detail {
constexpr bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
}  // namespace detail

// Source: int peek() gives the next byte (0..255) or a negative value at the
// end of the input; void bump() moves past it; void before_read() runs once
// for every read that takes place, before any byte is examined.
template <class Source>
void read_number(Source& in, input_state& state, float& number) {
  using detail::is_digit;
  if (state.failed || state.at_end) {
    state.failed = true;
    return;
  }
  in.before_read();
  int c = in.peek();
  while (detail::is_space(c)) {
    in.bump();
    c = in.peek();
  }
  if (c < 0) {
    state.at_end = state.failed = true;
    return;
  }
  const auto advance = [&in] {
    in.bump();
    return in.peek();
  };

  decimal d;
  if (c == '+' || c == '-') {
    d.negative = c == '-';
    c = advance();
  }
  bool any_digit = false;
  bool after_point = false;
  for (;; c = advance()) {
    if (is_digit(c)) {
      any_digit = true;
      d.add_digit(c - '0', after_point);
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  bool complete = any_digit;
  if (any_digit && (c == 'e' || c == 'E')) {
    c = advance();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = advance();
    }
    complete = is_digit(c);
    std::int64_t e = 0;
    for (; is_digit(c); c = advance())
      e = e < decimal::exponent_limit / 10 ? e * 10 + (c - '0') : decimal::exponent_limit;
    d.shift(negative ? -e : e);
  }
  if (c < 0) state.at_end = true;
  if (!complete) {
    number = 0;
    state.failed = true;
    return;
  }
  const conversion r = to_float(d);
  number = r.value;
  if (r.overflow) state.failed = true;
}

// A source over text held in memory, for callers that have the whole input.
class text_source {
 public:
  explicit text_source(std::string_view text) : text_(text) {}
  [[nodiscard]] int peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  void bump() { ++pos_; }
  void before_read() {}
  [[nodiscard]] std::size_t consumed() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace console
