// The reader's two entries: over text in memory, and over a source, which
// may hold one byte at a time (byte_source), cut a number (split_source) or
// be standard input, read in blocks from a file and as a stream from a pipe.
// Every way must read the same numbers and leave the same bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "byte_source.hpp"
#include "decimal.hpp"
#include "float_digits.hpp"
#include "hex_float.hpp"
#include "owned_stdin_source.hpp"
#include "scan.hpp"
#include "split_source.hpp"

namespace {

constexpr std::size_t decimal_digits_kept = console::decimal::max_digits;

struct outcome {
  std::vector<std::uint32_t> bits;  // of every read, until the input fails or ends
  bool failed = false;
  bool at_end = false;
  friend bool operator==(const outcome&, const outcome&) = default;
};

template <class Source>
outcome read_all(Source& in) {
  outcome o;
  console::input_state state;
  while (!state.failed && !state.at_end) {
    float v = -1;
    console::scan_number(in, state, v);
    // Standard input is handed back after each read, as the programs do.
    if constexpr (requires { in.after_read(); }) in.after_read();
    o.bits.push_back(std::bit_cast<std::uint32_t>(v));
  }
  o.failed = state.failed;
  o.at_end = state.at_end;
  return o;
}

// The same through the entry over text in memory, and how far it took it.
outcome read_all(std::string_view text, std::size_t& taken) {
  outcome o;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (!o.failed && !o.at_end) {
    float v = -1;
    const console::read_result r = console::parse_number(p, end, v);
    p = r.ptr;
    o.failed = r.failed;
    o.at_end = r.at_end;
    o.bits.push_back(std::bit_cast<std::uint32_t>(v));
  }
  taken = static_cast<std::size_t>(p - text.data());
  return o;
}
outcome read_all(std::string_view text) {
  std::size_t taken = 0;
  return read_all(text, taken);
}

// Runs long enough to cross the eight-byte steps and the 64 KiB blocks, cut by
// bytes that end or continue a number at unaligned places.
std::string random_text(std::mt19937& g) {
  static constexpr const char* pieces[] = {"0", "00000000", "7", "12345678", " ", "        ", "\t", "\n",
                                           ".", "e",        "-", "+",        "x", "\r\n",     "9",  "\v\f"};
  std::string s;
  const std::size_t target = g() % 3 == 0 ? 70'000 + g() % 70'000 : g() % 400;
  while (s.size() < target) {
    const char* p = pieces[g() % std::size(pieces)];
    for (unsigned n = g() % 4 == 0 ? g() % 300 : 1; n > 0; --n) s += p;
  }
  return s;
}

TEST(read_paths, holding_and_byte_sources_agree) {
  std::mt19937 g(20240601);  // fixed: a failure repeats
  constexpr int cases = 400;
  for (int i = 0; i < cases; ++i) {
    const std::string text = random_text(g);
    std::size_t in_place = 0;
    byte_source bytes(text);
    const outcome a = read_all(text, in_place);
    const outcome b = read_all(bytes);
    ASSERT_EQ(a, b) << "case " << i << ", " << text.size() << " bytes";
    ASSERT_EQ(in_place, bytes.consumed()) << "case " << i;
  }
}

// Tests run side by side, each in a process of its own.
std::string temporary(const char* name) { return testing::TempDir() + name + '.' + std::to_string(getpid()); }

// Standard input as the programs see it, from a file that holds `text`.
outcome read_stdin_from_file(const std::string& text) {
  const std::string path = temporary("read_paths_input");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return {};
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
  const owned_stdin_source file = new_stdin_source();
  outcome got = read_all(*file);
  std::remove(path.c_str());
  return got;
}

// The same from a pipe that a writer fills as the reader takes it.
outcome read_stdin_from_pipe(const std::string& text) {
  // The writer learns of a reader that stopped early from EPIPE, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string path = temporary("read_paths_pipe");
  std::remove(path.c_str());
  if (mkfifo(path.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo " << path;
    return {};
  }
  std::thread writer([&] {
    const int fd = open(path.c_str(), O_WRONLY);
    for (std::size_t at = 0; fd >= 0 && at < text.size();) {
      const ssize_t n = write(fd, text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
  });
  EXPECT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
  outcome got = read_all(*new_stdin_source());
  // Closing the reading end lets a writer with bytes left finish.
  EXPECT_NE(std::freopen("/dev/null", "rb", stdin), nullptr);
  writer.join();
  std::remove(path.c_str());
  return got;
}

// The descriptors this process has open.
std::size_t open_descriptors() {
  std::error_code error;
  const auto fds = std::filesystem::directory_iterator("/proc/self/fd", error);
  EXPECT_FALSE(error) << error.message();
  return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
}

TEST(read_paths, standard_input_from_a_file_or_a_pipe_reads_as_text_in_memory) {
  // The reads leave no descriptor behind, nor, once closed, does the private
  // pipe that a pipe is looked at through.
  const std::size_t open_before = open_descriptors();
  std::mt19937 g(7);
  constexpr int cases = 40;
  for (int i = 0; i < cases; ++i) {
    std::string text = random_text(g);
    // A number across the first block boundary.
    if (i == 0) text = std::string(65'530, ' ') + "1234567.25e-3 5";
    const outcome want = read_all(std::string_view(text));
    ASSERT_EQ(read_stdin_from_file(text), want) << "file, case " << i << ", " << text.size() << " bytes";
    ASSERT_EQ(read_stdin_from_pipe(text), want) << "pipe, case " << i << ", " << text.size() << " bytes";
  }
  EXPECT_EQ(open_descriptors(), open_before);
}

// The bytes next to the digits, '/' below '0' and ':' to '?' above '9', end a
// run of digits like any other byte, wherever they fall in the eight bytes
// taken at once, and at the last places of the blocks of 256 bytes and more
// that long runs are tested in. The runs: leading zeros, and digits past the
// kept ones.
const std::string runs_of_digits[] = {"0.", "0.1" + std::string(decimal_digits_kept - 1, '2'),
                                      "1" + std::string(decimal_digits_kept - 1, '2')};
constexpr std::string_view next_to_digits = "/:;<=>?";

// Lengths of a run: every one up to four words, then those that end from 12
// bytes before to 23 after a multiple of 256 up to 3840 (blocks of 256 to
// 2048 bytes one after another), where the blocks end: they start with the
// run, or with its 20th leading zero, after the 19 that w takes.
std::vector<std::size_t> run_lengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 16; n < 32; ++n) lengths.push_back(n);
  for (std::size_t end = 256; end <= 3840; end += end < 2048 ? 256 : 3840 - 2048)
    for (std::size_t n = end - 12; n <= end + 23; ++n) lengths.push_back(n);
  return lengths;
}

TEST(read_paths, bytes_next_to_the_digits_end_a_run_at_every_offset) {
  for (const std::string& head : runs_of_digits)
    for (const char end : next_to_digits)
      for (const std::size_t length : run_lengths()) {
        // The bytes after `end` fill a word, and white space after them the
        // largest block that holds it: a run that took it would go on.
        const std::string text =
            head + std::string(length, head == "0." ? '0' : '7') + end + "2345678 9" + std::string(4096, ' ');
        std::size_t in_place = 0;
        byte_source bytes(text);
        ASSERT_EQ(read_all(text, in_place), read_all(bytes))
            << head << ", " << length << " digits, then " << end;
        ASSERT_EQ(in_place, bytes.consumed()) << head << ", " << length << " digits, then " << end;
      }
}

// The same at the end of standard input's 64 KiB block, from a file and a pipe.
TEST(read_paths, bytes_next_to_the_digits_end_a_run_across_a_block) {
  for (const char end : next_to_digits)
    for (std::size_t length = 65'520; length < 65'544; ++length) {
      const std::string text = runs_of_digits[1] + std::string(length, '7') + end + "2345678 9";
      byte_source bytes(text);
      const outcome want = read_all(bytes);
      ASSERT_EQ(read_stdin_from_file(text), want) << "file, '" << end << "' after " << length << " digits";
      ASSERT_EQ(read_stdin_from_pipe(text), want) << "pipe, '" << end << "' after " << length << " digits";
    }
}

// A non-zero digit after the first nineteen at the last places of standard
// input's 64 KiB block, and only zeros in the next: that it was not zero must
// outlast the refill, among the 113 kept digits and past them, from a file
// and a pipe. 1207959552000000000 is a tie that the product decides to even,
// the float below; the digit lifts it to the float above.
TEST(read_paths, a_nonzero_digit_at_the_end_of_a_block_then_zeros) {
  constexpr std::size_t block = std::size_t{64} * 1024;
  const std::string tie = "1207959552000000000";
  const auto up = std::bit_cast<std::uint32_t>(0x1.0c388ep+60f);
  for (const std::size_t place : {1, 9, 94, 95, 300})  // of the digit after the tie
    for (const std::size_t before_end : {1, 2, 8, 9, 300}) {
      constexpr std::size_t zeros_after = 1000;
      const std::size_t digits = place + zeros_after;
      const std::string number = tie + std::string(place - 1, '0') + '1' + std::string(zeros_after, '0') +
                                 "e-" + std::to_string(digits);
      const std::string text =
          std::string(block - before_end - (tie.size() + place - 1), ' ') + number + '\n';
      for (const auto& [how, got] :
           {std::pair{"file", read_stdin_from_file(text)}, std::pair{"pipe", read_stdin_from_pipe(text)}}) {
        ASSERT_FALSE(got.bits.empty());
        EXPECT_EQ(got.bits[0], up) << how << ": digit " << place << " after the tie, " << before_end
                                   << " bytes before the block's end: read "
                                   << hex(std::bit_cast<float>(got.bits[0])) << ", want "
                                   << hex(std::bit_cast<float>(up));
      }
    }
}

// An integer tie of 19 or 20 digits with only zeros after its point, and
// then a byte that ends the number and more in the same eight bytes: the
// word that holds the zeros holds those bytes too, and only the digits among
// them may count as dropped ones. The tie goes to the even float, in memory,
// byte by byte, from a file and a pipe, and the rest reads as it stands.
TEST(read_paths, a_tie_with_zeros_after_its_point_then_other_bytes_in_the_word) {
  const struct {
    const char* digits;
    float even;
  } ties[] = {
      {"1152921573326323712", 0x1p60f},           // (2^24 + 1) * 2^36
      {"1207959552000000000", 0x1.0c388cp+60f},   // 17578125 * 2^36
      {"19327352832000000000", 0x1.0c388cp+64f},  // 17578125 * 2^40: its 20th digit is a later one
      {"18446745173221179392", 0x1p64f},          // (2^24 + 1) * 2^40: a later digit that is not 0
  };
  for (const auto& t : ties)
    for (const char* sign : {"", "-"})
      for (const std::size_t zeros : {1, 2, 9})
        for (const char* after : {"\n", " ", "x", "e+0\n"}) {
          const std::string text =
              sign + std::string(t.digits) + '.' + std::string(zeros, '0') + after + "2345678 9";
          const auto want = std::bit_cast<std::uint32_t>(*sign == '-' ? -t.even : t.even);
          byte_source one(text);
          const outcome bytes = read_all(one);
          for (const auto& [how, got] :
               {std::pair{"byte by byte", bytes}, std::pair{"in memory", read_all(std::string_view(text))},
                std::pair{"file", read_stdin_from_file(text)},
                std::pair{"pipe", read_stdin_from_pipe(text)}}) {
            ASSERT_FALSE(got.bits.empty()) << how << ": " << text;
            EXPECT_EQ(got.bits[0], want)
                << how << ": \"" << text << "\" read " << hex(std::bit_cast<float>(got.bits[0])) << ", want "
                << hex(std::bit_cast<float>(want));
            EXPECT_EQ(got, bytes) << how << ": " << text;
          }
        }
}

// ---- numbers read in place from held bytes, against byte by byte ----

// A number with a line end after it is read in place from text in memory,
// and must come out as the byte-by-byte reading gives it.
void expect_same_reading(const std::string& number) {
  const std::string text = number + '\n';
  byte_source bytes(text);
  console::input_state b;
  float x = -1;
  float y = -1;
  const console::read_result a = console::parse_number(text.data(), text.data() + text.size(), x);
  console::scan_number(bytes, b, y);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y))
      << '"' << number.substr(0, 80) << "\" in place " << hex(x) << ", byte by byte " << hex(y);
  EXPECT_EQ(a.failed, b.failed) << number.substr(0, 80);
  EXPECT_EQ(static_cast<std::size_t>(a.ptr - text.data()), bytes.consumed()) << number.substr(0, 80);
}

std::string written(const exact_text& x, std::size_t n) {
  const std::string head = x.digits.substr(0, n);
  return head.substr(0, 1) + "." + head.substr(1) + "e" + std::to_string(x.decade);
}

// Floats in their nine-digit form and the midpoints beside them cut after
// 19 + 8k digits (where a digit after the first nineteen falls in a word
// taken at once) or not cut, in every binade.
TEST(read_in_place, agrees_with_byte_by_byte_beside_floats_and_midpoints) {
  std::mt19937_64 rng(17);
  for (std::uint32_t field = 0; field < 255 && !HasFailure(); ++field)
    for (int i = 0; i < 24; ++i) {
      const std::uint32_t bits = (field << 23) | static_cast<std::uint32_t>(rng() % (1u << 23));
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::bit_cast<float>(bits)));
      expect_same_reading(buf);
      const auto lo = static_cast<double>(std::bit_cast<float>(bits));
      const double hi = bits == 0x7f7f'ffffu ? 0x1p128 : static_cast<double>(std::bit_cast<float>(bits + 1));
      const exact_text mid = exact_digits(lo + (hi - lo) / 2);
      expect_same_reading(written(mid, mid.digits.size()));
      for (std::size_t n = console::decimal::w_digits; n < mid.digits.size(); n += 8)
        expect_same_reading(written(mid, n + 1 + rng() % 8));
    }
}

// Numbers longer than nineteen digits, leading zeros or not, with the point
// at every place and an exponent or none: the in-place reader gathers the
// first nineteen and takes the others apart, on either side of the point.
TEST(read_in_place, long_numbers_with_the_point_at_every_place) {
  std::mt19937_64 rng(29);
  for (int n = 18; n <= 44 && !HasFailure(); n += 2)
    for (const int zeros : {0, 1, 21}) {
      std::string digits = std::string(static_cast<std::size_t>(zeros), '0') + random_digits(rng, n);
      // Trailing zeros: for the shorter ones no digit dropped is other than 0.
      if (rng() % 2 == 0) digits.replace(digits.size() - 8, 8, "00000000");
      std::string exponent;
      if (rng() % 2 == 0) exponent.append("e").append(std::to_string(static_cast<int>(rng() % 60) - 40));
      expect_same_reading(digits + exponent);
      for (std::size_t point = 0; point <= digits.size(); ++point)
        expect_same_reading(digits.substr(0, point) + "." + digits.substr(point) + exponent);
    }
}

// Signs, of the number and of its exponent, where they belong and where they
// do not: the reader from text in memory must take what the byte-by-byte
// reading takes.
TEST(read_in_place, signs_before_the_digits_and_nowhere_else) {
  for (const char* number :
       {"+5",           "-5",     "+-5",   "-+5",   "--5",     "++5",    "+",      "-",     "-.5",
        "+.5",          "-.",     "+0",    "-0",    "-0.0e+0", "5-3",    "5+3",    "-5-3",  "5.-3",
        "5.5+3",        "1e+5",   "1e-5",  "1e5",   "1e+-5",   "1e-+5",  "1e--5",  "1e+",   "1e-",
        "1e",           "1e5-3",  "1e1-3", "1e1+3", "2e-1-3",  "-1e+38", "+1e-45", "1e+05", "-1e-0000005",
        "1e+123456789", "-9e-50", "5e+.",  "-7E-3", "+7E+3"})
    expect_same_reading(number);
}

// A non-zero digit far behind a tie, alone in a run of zeros, at every offset
// against the eight-byte words and the blocks of the scan.
TEST(read_in_place, a_lone_far_digit_lifts_a_tie) {
  const std::string tie = "1.000000059604644775390625";  // 1 + 2^-24
  const float up = std::nextafter(1.f, 2.f);
  for (std::size_t zeros = 0; zeros < 700 && !HasFailure(); zeros += 13)
    for (const std::size_t after : {std::size_t{0}, std::size_t{5}, std::size_t{300}}) {
      const std::string number = tie + std::string(zeros, '0') + "1" + std::string(after, '0');
      expect_same_reading(number);
      const std::string text = number + '\n';
      float v = 0;
      console::parse_number(text.data(), text.data() + text.size(), v);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(up))
          << zeros << " zeros, " << hex(v);
    }
}

TEST(read_paths, a_number_cut_by_the_end_of_the_held_bytes_at_every_byte) {
  for (const char* number : {"7",
                             "-7",
                             "+70.5",
                             "123456789",
                             "0.000123",
                             "-.5",
                             "5.",
                             "1e5",
                             "1e+05",
                             "1e-5",
                             "2.5E-3",
                             "-9e-50",
                             "1e39",
                             "-1e40",
                             "3.4028235e38",
                             "1e",
                             "1e+",
                             "1e-x",
                             "5e+.",
                             "-",
                             ".",
                             "x",
                             "1.2.3",
                             "00012.5e1",
                             "1.000000059604644775390625",
                             "16777217",
                             "1e123456789012",
                             "1e-0000000000005",
                             "0.1234567890123456789",
                             "1234567890123456789",
                             "98765432109876543.21e-3",
                             "1.00000005960464477539062500000000001",
                             "1.0000000596046447753906250000000",
                             "1.0000000596046447753906249999999",
                             "7.0064923216240854e-46",
                             "7.006492321624085e-46"}) {
    const std::string text = std::string(" ") + number + " 2";
    std::size_t whole = 0;
    const outcome want = read_all(text, whole);
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
      split_source split(text, cut);
      EXPECT_EQ(read_all(split), want) << '"' << number << "\" cut after " << cut << " bytes";
      EXPECT_EQ(split.consumed(), whole) << '"' << number << "\" cut after " << cut << " bytes";
    }
  }
}

// White space is taken a word and a block at a time: each white-space byte
// at each lane of a word among others, and a byte that is none, the closest
// to white space in value or in its low seven bits, at each place of a run
// that crosses words, blocks and the reader's window, read byte by byte, in
// place and cut at the end of the held bytes.
constexpr std::string_view white_space = " \t\n\v\f\r";
constexpr std::string_view next_to_white_space{"7x\0\x08\x0e\x1f!\x7f\x80\x89\x8d\xa0\xff", 13};

std::string with_byte_at(std::size_t length, std::size_t at, char c) {
  std::string run(length, ' ');
  run[at] = c;
  return run + "7 9";
}

TEST(read_paths, white_space_bytes_and_others_at_every_lane_of_a_run) {
  for (const std::size_t length : {9, 16, 17, 24, 520, 530, 1030, 1100, 2100})
    for (std::size_t at = 0; at < length; at += at < 24 || length - at < 24 ? 1 : 61)
      for (const std::string_view bytes : {white_space, next_to_white_space})
        for (const char c : bytes) {
          const std::string text = with_byte_at(length, at, c);
          std::size_t whole = 0;
          byte_source one(text);
          const outcome want = read_all(one);
          ASSERT_EQ(read_all(text, whole), want)
              << length << " bytes, " << static_cast<int>(c) << " at " << at;
          ASSERT_EQ(whole, one.consumed()) << length << " bytes, " << static_cast<int>(c) << " at " << at;
          for (const std::size_t cut : {at, at + 1, length / 2, length - 1}) {
            split_source split(text, cut);
            ASSERT_EQ(read_all(split), want)
                << length << " bytes, " << static_cast<int>(c) << " at " << at << ", cut after " << cut;
            ASSERT_EQ(split.consumed(), one.consumed()) << length << " bytes, cut after " << cut;
          }
        }
}

// Mixed white space across the end of standard input's 64 KiB block, from a
// file and a pipe, with a byte that is none at the block's last places.
TEST(read_paths, white_space_across_a_block) {
  for (std::size_t length = 65'528; length < 65'544; ++length)
    for (const char c : {'\r', '\x0e', 'x'}) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += white_space[i % white_space.size()];
      // Near the end of the first block, or the run's last byte where the run is shorter.
      text[std::min(length - 1, std::size_t{65'534})] = c;
      text += "5 6";
      byte_source one(text);
      const outcome want = read_all(one);
      ASSERT_EQ(read_stdin_from_file(text), want) << "file, " << length << " bytes, " << static_cast<int>(c);
      ASSERT_EQ(read_stdin_from_pipe(text), want) << "pipe, " << length << " bytes, " << static_cast<int>(c);
    }
}

}  // namespace
