// The reader takes long runs from a buffered source in blocks and from any
// other source one byte at a time; standard input is read in blocks when it
// is a file. Every way must read the same numbers and leave the same bytes.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "read.hpp"
#include "stdin_source.hpp"

namespace {

// Offers only peek() and bump(), so the reader takes it byte by byte.
class byte_source {
 public:
  explicit byte_source(std::string_view text) : text_(text) {}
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
    console::read_number(in, state, v);
    o.bits.push_back(std::bit_cast<std::uint32_t>(v));
  }
  o.failed = state.failed;
  o.at_end = state.at_end;
  return o;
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

TEST(read_paths, buffered_and_byte_sources_agree) {
  std::mt19937 g(20240601);  // fixed: a failure repeats
  constexpr int cases = 400;
  for (int i = 0; i < cases; ++i) {
    const std::string text = random_text(g);
    console::text_source buffered(text);
    byte_source bytes(text);
    const outcome a = read_all(buffered);
    const outcome b = read_all(bytes);
    ASSERT_EQ(a, b) << "case " << i << ", " << text.size() << " bytes";
    ASSERT_EQ(buffered.consumed(), bytes.consumed()) << "case " << i;
  }
}

TEST(read_paths, standard_input_from_a_file_reads_as_text_in_memory) {
  std::mt19937 g(7);
  constexpr int cases = 40;
  const std::string path = testing::TempDir() + "read_paths_input";
  for (int i = 0; i < cases; ++i) {
    std::string text = random_text(g);
    // A number across the first block boundary.
    if (i == 0) text = std::string(65'530, ' ') + "1234567.25e-3 5";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    auto* file = new console::stdin_source;  // 64 KiB: not on the stack
    const outcome got = read_all(*file);
    delete file;
    console::text_source memory(text);
    ASSERT_EQ(got, read_all(memory)) << "case " << i << ", " << text.size() << " bytes";
  }
  std::remove(path.c_str());
}

}  // namespace
