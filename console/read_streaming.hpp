#pragma once
// The reader for every input: one byte at a time from any source, with the
// runs of a long number (white space, leading zeros, kept digits, dropped
// digits) taken a word or a block at a time from a source that holds bytes.
// It reads a number from its start or goes on from where the reader in
// place stopped. Its state is a partial_number, of fixed size whatever the
// length of the number.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal.hpp"
#include "eight_bytes.hpp"
#include "input_state.hpp"
#include "source.hpp"
#include "to_float.hpp"

namespace console::detail {

struct run {
  std::int64_t length;
  int next;  // the byte after the run, as peek() gives it
};

// Takes bytes for as long as keep(byte) holds. keep sees each byte once, in
// order, and the byte that stops the run is left as the next one. From a
// holding source, keep_eight(word) may first take eight held bytes at once:
// it holds only if keep would hold for all eight, and then stands for those
// eight calls.
template <source Source, class Keep, class KeepEight>
run take_run(Source& in, int c, Keep keep, KeepEight keep_eight) {
  run r{0, c};
  if constexpr (holding_source<Source>) {
    while (r.next >= 0 && keep(r.next)) {
      const std::string_view held = in.held();  // starts with r.next
      const std::size_t n = held.size();
      std::size_t i = 1;
      for (;;) {
        while (n - i >= sizeof(std::uint64_t) && keep_eight(load_eight(held.data() + i))) i += 8;
        if (i == n || !keep(static_cast<unsigned char>(held[i]))) break;
        ++i;
      }
      in.skip(i);
      r.length += static_cast<std::int64_t>(i);
      r.next = i < n ? static_cast<unsigned char>(held[i]) : in.peek();
    }
  } else {
    while (r.next >= 0 && keep(r.next)) {
      ++r.length;
      in.bump();
      r.next = in.peek();
    }
  }
  return r;
}

// Takes the white space from c on, as skip_spaces finds it in the held bytes
// and again after each end of them, and returns the byte after it.
template <source Source>
int take_spaces(Source& in, int c) {
  if constexpr (holding_source<Source>) {
    while (c >= 0 && is_space(c)) {
      const std::string_view held = in.held();  // starts with c
      const char* const end = held.data() + held.size();
      const char* const p = skip_spaces(held.data() + 1, end);
      in.skip(static_cast<std::size_t>(p - held.data()));
      c = p != end ? static_cast<unsigned char>(*p) : in.peek();
    }
  } else {
    for (; c >= 0 && is_space(c); c = in.peek()) in.bump();
  }
  return c;
}

// The largest of the bytes in [p, p + n) less '0', wrapping (0..9 for a
// digit, more for any other byte), and in `bits` those of each of them
// unless the caller knows already that one is not zero. One loop a block, in
// a form that compilers turn into vector instructions, reduced once at its end.
//
// Lanes of their own, so that the loop keeps several vectors apart instead
// of one chain of dependent operations. It reads whole rows of lanes: n must
// be a multiple of block_lanes.
constexpr std::ptrdiff_t block_lanes = 64;
template <bool find_set>
unsigned char digit_block(const char* p, std::ptrdiff_t n, unsigned char& bits) {
  constexpr std::ptrdiff_t lanes = block_lanes;
  std::array<unsigned char, lanes> largest{};
  std::array<unsigned char, lanes> set{};
  for (std::ptrdiff_t j = 0; j < n; j += lanes)
    for (std::ptrdiff_t k = 0; k < lanes; ++k) {
      const auto v = static_cast<unsigned char>(static_cast<unsigned char>(p[j + k]) - '0');
      largest[k] = std::max(largest[k], v);
      if constexpr (find_set) set[k] |= v;
    }
  unsigned char all = 0;
  for (std::ptrdiff_t k = 0; k < lanes; ++k) {
    all = std::max(all, largest[k]);
    bits |= set[k];
  }
  return all;
}

// Takes the digits past the kept ones, from c on: they count, and whether
// one of them is not zero (sticky). This is all a long number costs beyond its first
// digits, so from a holding source it goes a block at a time. A block that
// holds only digits doubles the next one, up to largest_block, so that the
// reduction at the end of each costs little. Once a block holds another
// byte, its bytes are looked at again in the smallest blocks and then one by
// one; being no larger than the bytes taken before it and one smallest
// block, it at most doubles what the digits of a short run cost.
template <source Source>
run drop_digits(Source& in, int c, bool& sticky) {
  if constexpr (holding_source<Source>) {
    constexpr std::ptrdiff_t smallest_block = 256;
    constexpr std::ptrdiff_t largest_block = std::ptrdiff_t{16} * 1024;
    // Every block is smallest_block times a power of two up to largest_block,
    // so a whole number of digit_block's rows.
    static_assert(smallest_block % block_lanes == 0 && largest_block % smallest_block == 0 &&
                  std::has_single_bit(std::size_t{largest_block / smallest_block}));
    run r{0, c};
    while (is_digit(r.next)) {
      const std::string_view held = in.held();  // starts with r.next
      const char* const begin = held.data();
      const char* const end = begin + held.size();
      const char* p = begin;
      unsigned char set = sticky ? 1 : 0;
      std::ptrdiff_t block = smallest_block;
      std::ptrdiff_t limit = largest_block;  // smallest_block once a block held another byte
      while (end - p >= smallest_block) {
        if (end - p < block) block = smallest_block;
        unsigned char bits = 0;
        const unsigned char largest =
            set != 0 ? digit_block<false>(p, block, bits) : digit_block<true>(p, block, bits);
        if (largest > 9) {
          if (block == smallest_block) break;
          block = limit = smallest_block;  // the same bytes again, in small blocks
          continue;
        }
        set |= bits;
        p += block;
        if (block < limit) block *= 2;
      }
      sticky |= set != 0;
      for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p) sticky |= *p != '0';
      const auto n = static_cast<std::size_t>(p - begin);
      in.skip(n);
      r.length += static_cast<std::int64_t>(n);
      r.next = p != end ? static_cast<unsigned char>(*p) : in.peek();
    }
    return r;
  } else {
    return take_run(
        in, c,
        [&sticky](int b) {
          if (!is_digit(b)) return false;
          sticky |= b != '0';
          return true;
        },
        [](std::uint64_t) { return false; });
  }
}

// Keeps digits from c on, until a byte that is no digit or until the decimal
// holds max_digits, and returns how many it took and the byte after them:
// the first significand_digits into the decimal's leading ones, the others
// into its later ones, and whether one of those is not zero into its dropped
// flag.
// From a holding source it takes the digits among eight held bytes at once,
// stopping at the end of the first significand_digits.
template <source Source>
run keep_digits(Source& in, int c, decimal& d) {
  constexpr int word = sizeof(std::uint64_t);
  run r{0, c};
  while (is_digit(r.next) && d.count < decimal::max_digits) {
    if constexpr (holding_source<Source>) {
      const std::string_view held = in.held();  // starts with r.next
      if (held.size() >= word) {
        const std::uint64_t w = load_eight(held.data());
        int n = std::min(leading_digits(w), decimal::max_digits - d.count);
        if (d.count < decimal::significand_digits) {
          n = std::min(n, decimal::significand_digits - d.count);
          d.leading.w = d.leading.w * pow10_upto_eight[n] + eight_digit_value(last_of_eight(w, n));
        } else {
          const int at = d.count - decimal::significand_digits;
          d.leading.dropped |= digit_bits(w, n) != 0;
          // All eight bytes where they fit, the n digits among them: the
          // bytes past the count are never read.
          if (at <= decimal::later_digits - word) {
            const std::uint64_t values = w - eight('0');
            for (int k = 0; k < word; ++k) d.put_later(at + k, static_cast<std::uint8_t>(values >> (8 * k)));
          } else {
            for (int k = 0; k < n; ++k) d.put_later(at + k, static_cast<std::uint8_t>(held[k] - '0'));
          }
        }
        d.count += n;
        in.skip(static_cast<std::size_t>(n));
        r.length += n;
        const auto taken = static_cast<std::size_t>(n);
        r.next = taken < held.size() ? static_cast<unsigned char>(held[taken]) : in.peek();
        continue;
      }
    }
    const auto digit = static_cast<std::uint8_t>(r.next - '0');
    if (d.count < decimal::significand_digits) {
      d.leading.w = d.leading.w * 10 + digit;
    } else {
      d.leading.dropped |= digit != 0;
      d.put_later(d.count - decimal::significand_digits, digit);
    }
    ++d.count;
    ++r.length;
    in.bump();
    r.next = in.peek();
  }
  return r;
}

// How far a number has been read when the streaming reader takes it up:
// from its start, or where the reader in place stopped, at the end of the
// bytes it held or where it leaves the rest to this reader.
enum class number_part : std::uint8_t {
  start,            // nothing of it taken but white space
  mantissa,         // a sign, digits and a point may have been taken
  exponent,         // its letter taken
  exponent_digits,  // its sign taken, and digits if exponent_digit
};

// The number so far: the decimal of the digits taken, and where in the
// syntax the next byte falls.
struct partial_number {
  decimal d;
  number_part part = number_part::start;
  bool any_digit = false;
  bool after_point = false;
  bool exponent_negative = false;
  bool exponent_digit = false;
  std::int64_t exponent = 0;  // the exponent's digits so far, saturated
};

// The reader for every input, one byte at a time from any source (with runs
// taken in place from a holding one), from where `n` says the number stands.
template <source Source>
[[gnu::noinline]] void read_streaming(Source& in, input_state& state, float& number, partial_number& n) {
  const auto advance = [&in] {
    in.bump();
    return in.peek();
  };
  decimal& d = n.d;
  bool any_digit = n.any_digit;
  bool after_point = n.after_point;
  bool complete = false;
  int c = in.peek();
  switch (n.part) {
    case number_part::start:
      c = take_spaces(in, c);
      if (c < 0) {
        state.at_end = state.failed = true;
        return;
      }
      if (c == '+' || c == '-') {
        d.negative = c == '-';
        c = advance();
      }
      [[fallthrough]];
    case number_part::mantissa:
      for (;;) {
        if (is_digit(c)) {
          any_digit = true;
          // Leading zeros and the digits past the kept ones change only the
          // exponent and the sticky flag: runs of them get loops of their
          // own, so a number of any length costs about what taking its
          // bytes costs.
          if (d.count == 0 && c == '0') {
            const run zeros = take_run(
                in, c, [](int b) { return b == '0'; }, [](std::uint64_t w) { return w == eight('0'); });
            c = zeros.next;
            if (after_point) d.shift(-zeros.length);
          } else if (d.count == decimal::max_digits) {
            bool sticky = false;
            const run dropped = drop_digits(in, c, sticky);
            c = dropped.next;
            d.sticky |= sticky;
            d.leading.dropped |= sticky;
            if (!after_point) d.shift(dropped.length);
          } else {
            const run kept = keep_digits(in, c, d);
            c = kept.next;
            if (after_point) d.shift(-kept.length);
          }
        } else if (c == '.' && !after_point) {
          after_point = true;
          c = advance();
        } else {
          break;
        }
      }
      complete = any_digit;
      if (!any_digit || (c != 'e' && c != 'E')) break;
      c = advance();
      [[fallthrough]];
    case number_part::exponent:
      if (c == '+' || c == '-') {
        n.exponent_negative = c == '-';
        c = advance();
      }
      [[fallthrough]];
    case number_part::exponent_digits: {
      complete = n.exponent_digit || is_digit(c);
      std::int64_t e = n.exponent;
      for (; is_digit(c); c = advance())
        e = e < decimal::exponent_limit / 10 ? e * 10 + (c - '0') : decimal::exponent_limit;
      d.shift(n.exponent_negative ? -e : e);
      break;
    }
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

// A number from its start.
template <source Source>
[[gnu::noinline]] void read_streaming(Source& in, input_state& state, float& number) {
  partial_number n;
  read_streaming(in, state, number, n);
}

}  // namespace console::detail
