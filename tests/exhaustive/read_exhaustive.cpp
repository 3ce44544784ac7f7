// The reader on every finite float, and on the decimals between neighbouring
// floats where rounding is decided: midpoints written out exactly, and the
// nearest decimals on either side of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "binary32.hpp"
#include "exhaustive.hpp"
#include "hex_float.hpp"
#include "one_read.hpp"

namespace {

namespace binary32 = console::binary32;
using binary32::infinity_bits;
using binary32::max_finite_bits;
using binary32::sign_mask;

using exhaustive::one_read;
using exhaustive::read_in_place;

// How the number is followed: by the end of the text, which the inlined scan
// leaves to the cold way, or by a line end, before which the inlined scan
// takes the number.
enum class followed_by { end, line_end };

std::string shown(std::string_view text) {
  constexpr std::size_t shown_chars = 160;  // long tails are cut in messages
  return text.size() <= shown_chars ? std::string(text) : std::string(text.substr(0, shown_chars)) + "...";
}

// Reads text, which is all one number, and expects the pattern want (and a
// failed input exactly when overflow is expected).
void expect_read(std::string_view text, std::uint32_t want, bool overflow, const char* what,
                 exhaustive::failures& faults, followed_by next = followed_by::end) {
  std::string line;
  if (next == followed_by::line_end) (line = text) += '\n';
  const one_read r = read_in_place(next == followed_by::end ? text : std::string_view(line));
  const bool at_end = next == followed_by::end;
  if (r.bits != want || r.failed != overflow || r.at_end != at_end || r.consumed != text.size())
    faults.add(std::string(what) + ": \"" + shown(text) + "\"" + (at_end ? "" : " and a line end") +
               " read " + hex(std::bit_cast<float>(r.bits)) + (r.failed ? " failed" : "") +
               (r.at_end == at_end ? ""
                : r.at_end         ? " at end"
                                   : " not at end") +
               " after " + std::to_string(r.consumed) + " of " + std::to_string(text.size()) +
               " chars, want " + hex(std::bit_cast<float>(want)) + (overflow ? " failed" : ""));
}

void report(const exhaustive::failures& faults) {
  for (const std::string& f : faults.list()) ADD_FAILURE() << f;
  EXPECT_EQ(faults.count(), 0u) << "numbers read wrong (the first few are listed)";
}

// ---- nine digits ----

// Nine significant digits single out every float: its nine-digit form lies
// nearer to it than to either neighbour.
constexpr int nine_digit_precision = 8;  // digits after the point of d.dddddddde

// Every finite magnitude, each with one sign: this pass is about half of the
// label's time, and both signs would make the label half as long again. The
// sign only sets the sign bit of the result.
TEST(read_every_float, its_nine_digit_form_gives_the_same_bits) {
  exhaustive::failures faults;
  constexpr std::uint64_t chunk = 1 << 16;
  exhaustive::for_each_chunk(0, infinity_bits, chunk, faults, [&](std::uint64_t first, std::uint64_t last) {
    char buf[32];
    for (std::uint64_t b = first; b < last; ++b) {
      // The sign alternates so that both kinds of text are read in every
      // binade, and so does what follows, so that both ways of the reader see
      // them all: the inlined scan and the cold way.
      const auto bits = static_cast<std::uint32_t>(b) | ((b & 1) != 0 ? sign_mask : 0);
      const auto f = std::bit_cast<float>(bits);
      auto* const end =
          std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific, nine_digit_precision).ptr;
      expect_read(std::string_view(buf, end - buf), bits, false, "nine digits", faults,
                  (b & 2) != 0 ? followed_by::line_end : followed_by::end);
    }
  });
  report(faults);
}

// ---- neighbours ----

// The exact decimal value of odd * 2^k, as its significant digits (no leading
// or trailing zeros) and the decade of the first of them. Every binary
// fraction ends in decimal: odd * 2^-n = odd * 5^n / 10^n.
struct exact_decimal {
  std::string digits;
  int exponent;
};

exact_decimal exact(std::uint64_t odd, int k) {
  constexpr std::uint32_t base = 1'000'000'000;  // nine decimal digits a limb
  std::vector<std::uint32_t> limbs;              // least significant first
  for (std::uint64_t v = odd; v != 0; v /= base) limbs.push_back(static_cast<std::uint32_t>(v % base));
  const auto multiply = [&limbs](std::uint64_t factor) {  // factor * base stays below 2^64
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limbs) {
      const std::uint64_t t = l * factor + carry;
      l = static_cast<std::uint32_t>(t % base);
      carry = t / base;
    }
    for (; carry != 0; carry /= base) limbs.push_back(static_cast<std::uint32_t>(carry % base));
  };
  constexpr int two_step = 29;   // 2^29 * 10^9 < 2^64
  constexpr int five_step = 13;  // 5^13 * 10^9 < 2^64
  constexpr std::uint64_t five_to_step = 1'220'703'125;
  int scale = 0;  // value = limbs * 10^scale
  if (k >= 0) {
    for (; k >= two_step; k -= two_step) multiply(std::uint64_t{1} << two_step);
    multiply(std::uint64_t{1} << k);
  } else {
    scale = k;
    int n = -k;
    for (; n >= five_step; n -= five_step) multiply(five_to_step);
    std::uint64_t rest = 1;
    while (n-- > 0) rest *= 5;
    multiply(rest);
  }
  std::string s = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    s += std::string(9 - part.size(), '0') + part;
  }
  while (s.size() > 1 && s.back() == '0') {
    s.pop_back();
    ++scale;
  }
  return {s, scale + static_cast<int>(s.size()) - 1};
}

// Writes the digits d1 d2 ... (with d1 in the decade `exponent`) in one of the
// shapes the reader takes: d1.d2...e<exponent>, d1d2...e<scale>, or plain
// fixed notation with the point and zeros where they belong.
std::string write(bool negative, const std::string& digits, int exponent, int shape) {
  std::string s = negative ? "-" : "";
  constexpr int widest_plain = 60;  // longer runs of zeros would only slow the test
  if (shape == 2 && exponent < 0 && exponent > -widest_plain)
    return s + "0." + std::string(-exponent - 1, '0') + digits;
  if (shape == 2 && exponent >= 0 && exponent < widest_plain) {
    const auto integer = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integer) return s + digits + std::string(integer - digits.size(), '0');
    return s + digits.substr(0, integer) + '.' + digits.substr(integer);
  }
  if (shape == 1) return s + digits + 'e' + std::to_string(exponent - static_cast<int>(digits.size()) + 1);
  return s + digits.substr(0, 1) + '.' + digits.substr(1) + 'e' + std::to_string(exponent);
}

// The midpoint between a positive finite pattern and the next one up:
// (2m + 1) * 2^(e-1) for the lower one m * 2^e.
exact_decimal midpoint_above(std::uint32_t bits) {
  const binary32::fields f = binary32::decode_bits(bits);
  return exact(2 * std::uint64_t{f.significand()} + 1, f.exponent() - 1);
}

// The same value as a double (25 significant bits fit), for the C library to
// print exactly: a check of the generator above, which the test relies on.
double midpoint_as_double(std::uint32_t bits) {
  const double lo = std::bit_cast<float>(bits);
  const double hi = bits == max_finite_bits ? 0x1p128 : static_cast<double>(std::bit_cast<float>(bits + 1));
  return lo + (hi - lo) / 2;  // exact: both lie on a grid of 2^-150 within 2^129
}

// The midpoint less one unit of its last digit, or of the units digit when it
// is an integer with trailing zeros: a unit of the last digit could then reach
// past the lower neighbour (3355444e1 is 10 below a midpoint, 2 from the floats).
// Less than half the gap between the neighbours either way, as the gap is 2^k
// at a midpoint of the form odd * 2^(k-1).
exact_decimal lowered(exact_decimal d) {
  const int last_decade = d.exponent - static_cast<int>(d.digits.size()) + 1;
  if (last_decade > 0) d.digits.append(static_cast<std::size_t>(last_decade), '0');
  std::size_t i = d.digits.size() - 1;
  for (; d.digits[i] == '0'; --i) d.digits[i] = '9';
  --d.digits[i];
  if (d.digits.size() > 1 && d.digits[0] == '0') {
    d.digits.erase(0, 1);
    --d.exponent;
  }
  return d;
}

struct neighbour_checks {
  std::mt19937_64 rng;
  exhaustive::failures& faults;

  void run(std::uint32_t lo) {
    const bool negative = (rng() & 1) != 0;
    const std::uint32_t sign = negative ? sign_mask : 0;
    const std::uint32_t hi = lo + 1;  // infinity_bits above the largest float
    const bool hi_overflows = hi == infinity_bits;
    const auto shape = static_cast<int>(rng() % 3);
    // Half of them for the reader in place, half for the streaming one.
    const followed_by next = rng() % 2 == 0 ? followed_by::end : followed_by::line_end;

    const exact_decimal mid = midpoint_above(lo);
    char buf[160];
    constexpr int exact_precision = 120;  // beyond the 113 digits a midpoint can have
    std::snprintf(buf, sizeof buf, "%.*e", exact_precision, midpoint_as_double(lo));
    std::string printed(buf);
    const auto e = printed.find('e');
    std::string printed_digits = printed.substr(0, 1) + printed.substr(2, e - 2);
    while (printed_digits.back() == '0') printed_digits.pop_back();
    if (printed_digits != mid.digits || std::stoi(printed.substr(e + 1)) != mid.exponent)
      faults.add("exact decimal of the midpoint above " + hex(std::bit_cast<float>(lo)) + ": made " +
                 mid.digits + "e" + std::to_string(mid.exponent) + ", printf " + printed);

    char shortest[32];
    for (const std::uint32_t b : {lo, hi}) {
      if (b == infinity_bits) continue;
      auto* const end =
          std::to_chars(shortest, shortest + sizeof shortest, std::bit_cast<float>(b | sign)).ptr;
      expect_read(std::string_view(shortest, end - shortest), b | sign, false, "shortest form", faults, next);
    }

    // Ties go to the even pattern; above the largest float that is the first
    // pattern beyond it, which the reader gives as the largest float, failed.
    const std::uint32_t even = (lo & 1) == 0 ? lo : hi;
    const bool even_overflows = even == infinity_bits;
    expect_read(write(negative, mid.digits, mid.exponent, shape),
                (even_overflows ? max_finite_bits : even) | sign, even_overflows, "midpoint", faults, next);

    // A 1 far behind the midpoint's last digit, past any digit a reader could
    // keep, still lifts the value off the tie, and zeros after it change
    // nothing: the 1 must not be forgotten when they are dropped.
    const auto zeros = 200 + rng() % 800;
    const auto zeros_after = rng() % 4;
    expect_read(write(negative, mid.digits + std::string(zeros, '0') + '1' + std::string(zeros_after, '0'),
                      mid.exponent, shape),
                (hi_overflows ? max_finite_bits : hi) | sign, hi_overflows, "midpoint and a far 1", faults,
                next);

    const exact_decimal below = lowered(mid);
    expect_read(write(negative, below.digits, below.exponent, shape), lo | sign, false, "midpoint lowered",
                faults, next);
  }
};

// Every pair with its lower pattern in [first, last): the first and last few,
// and `random` more drawn uniformly.
void sample_range(std::uint32_t first, std::uint32_t last, std::uint32_t random, neighbour_checks& c) {
  constexpr std::uint32_t ends = 64;  // where a binade meets the next
  if (last - first <= 2 * ends + random) {
    for (std::uint32_t b = first; b < last; ++b) c.run(b);
    return;
  }
  for (std::uint32_t i = 0; i < ends; ++i) {
    c.run(first + i);
    c.run(last - 1 - i);
  }
  for (std::uint32_t i = 0; i < random; ++i)
    c.run(first + static_cast<std::uint32_t>(c.rng() % (last - first)));
}

// Pairs drawn in every binade: each of the 254 exponent fields of the normal
// floats, and among the subnormals each power of two (the subnormals of one
// bit length), with the pair of 0 and the smallest subnormal.
TEST(read_neighbours, midpoints_and_the_decimals_beside_them) {
  constexpr std::uint32_t per_binade = 20'000;
  constexpr std::uint64_t seed = 20261222;
  struct range {
    std::uint32_t first, last;
  };
  std::vector<range> ranges{{0, 1}};
  for (int width = 1; width <= binary32::fraction_bits; ++width)
    ranges.push_back({1u << (width - 1), 1u << width});
  for (std::uint32_t field = 1; field < binary32::special_field; ++field)
    ranges.push_back({field << binary32::fraction_bits, (field + 1) << binary32::fraction_bits});

  exhaustive::failures faults;
  exhaustive::for_each_chunk(0, ranges.size(), 1, faults, [&](std::uint64_t first, std::uint64_t) {
    neighbour_checks c{std::mt19937_64(seed + first), faults};
    sample_range(ranges[first].first, ranges[first].last, per_binade, c);
  });
  report(faults);
}

}  // namespace
