// The reader proven on every midpoint: for every pair of neighbouring finite
// floats, and for the largest float and the half step above it, the midpoint
// written out exactly, the midpoint with a 1 far behind its last digit, and
// the nearest decimal below it, each read in place and streaming, with both
// signs. Run through scripts/prove-reader; docs/proof.md says what it proves.
//
//   prove_reader [--jobs N] [--range FIRST LAST]
//
// FIRST and LAST are the bit patterns (hex) of the lower floats of the first
// and the last pair, 0 to 7f7fffff (the largest float, whose pair is the half
// step above it) by default.

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "binary32.hpp"
#include "exhaustive/exhaustive.hpp"
#include "exhaustive/one_read.hpp"
#include "hex_float.hpp"
#include "scan.hpp"
#include "split_source.hpp"

namespace {

namespace binary32 = console::binary32;
using binary32::infinity_bits;
using binary32::max_finite_bits;
using binary32::sign_mask;

// ---- the reader, through its two entries ----

using exhaustive::one_read;
using exhaustive::read_in_place;

// The same text from a source that holds it in two blocks cut at byte
// `cut`, so that the number crosses the end of what the reader holds there
// and the scan goes on from where it stood.
one_read read_streaming(std::string_view text, std::size_t cut) {
  split_source in(text, cut);
  console::input_state state;
  float value = 0;
  console::scan_number(in, state, value);
  return {std::bit_cast<std::uint32_t>(value), state.failed, state.at_end, in.consumed()};
}

// ---- the exact midpoints, one binade at a time ----

// The midpoint above the float m * 2^e is (2m + 1) * 2^(e - 1). Scaled by
// 10^s, s = max(0, 1 - e), it is the integer N = (2m + 1) * 5^(1 - e) for
// e <= 0 and N = (2m + 1) * 2^(e - 1) for e >= 1, and the next midpoint up
// in the binade, m + 1, is N + D with D = 2 * 5^(1 - e) or 2^e. So N is kept
// in decimal, as its digits, and each pair costs one addition of D.
// Subnormals and the binade above them share e = -149, and a binade's last
// midpoint is the one below its upper neighbour, the next binade's first
// float, with the gap 2^e all the same.
class decimal_integer {
 public:
  // N < 2^25 * 5^150 < 10^113 (e <= 0) or < 2^129 < 10^39 (e >= 1).
  static constexpr int capacity = 120;

  explicit decimal_integer(std::uint64_t v) {
    digits_.fill('0');
    for (int i = capacity - 1; v != 0; --i, v /= 10)
      digits_.at(static_cast<std::size_t>(i)) = static_cast<char>('0' + v % 10);
    settle();
  }

  void multiply(unsigned factor) {  // factor below 10, N times it within capacity
    unsigned carry = 0;
    for (int i = capacity - 1; i >= first_ - 1; --i) {
      const unsigned t =
          static_cast<unsigned>(digits_.at(static_cast<std::size_t>(i)) - '0') * factor + carry;
      digits_.at(static_cast<std::size_t>(i)) = static_cast<char>('0' + t % 10);
      carry = t / 10;
    }
    settle();
  }

  void add(const decimal_integer& d) {
    int carry = 0;
    int i = capacity - 1;
    for (; i >= d.first_; --i) {
      const int t =
          digits_[static_cast<std::size_t>(i)] + (d.digits_[static_cast<std::size_t>(i)] - '0') + carry;
      carry = t > '9' ? 1 : 0;
      digits_[static_cast<std::size_t>(i)] = static_cast<char>(t - 10 * carry);
    }
    for (; carry != 0; --i) {
      const int t = digits_.at(static_cast<std::size_t>(i)) + 1;
      carry = t > '9' ? 1 : 0;
      digits_[static_cast<std::size_t>(i)] = static_cast<char>(t - 10 * carry);
    }
    first_ = std::min(first_, i + 1);
    settle();
  }

  [[nodiscard]] std::string_view digits() const {
    return {digits_.data() + first_, static_cast<std::size_t>(capacity - first_)};
  }

 private:
  void settle() {
    first_ = 0;
    while (first_ < capacity - 1 && digits_[static_cast<std::size_t>(first_)] == '0') ++first_;
    if (first_ == 0) std::abort();  // no room left for a carry: capacity is too small
  }

  std::array<char, capacity> digits_{};
  int first_ = capacity - 1;
};

// ---- the three decimals beside a midpoint M, and how they are written ----

// The digits of the midpoint, and the tail added behind them: the text's
// last digit then stands at significant place p, counted from M's first
// digit as place 1, and weighs 10^(F + 1 - p) for F the decade of that
// first digit. M >= 10^F, and half the gap to either neighbour is M / (2m + 1)
// > M / 2^25 (2m + 1 < 2^25 in every binade), so a weight of 10^(F + 1 - p)
// stays below half the gap wherever 10^(p - 1) >= 2^25, that is p >= 9.
// Every midpoint, written as N is (an integer one with the zeros it ends
// in), has 8 digits or more, as N >= 2^24 (normal floats) or N >= 5^150
// (subnormals): so p = n + 1 for n digits already qualifies:
// - M + 10^(F + 1 - p), a 1 behind zeros, lies strictly between M and the
//   upper neighbour, and must round up, away from M;
// - M - 10^(F + 1 - p), the last digit of M less one (borrowing through the
//   zeros an integer ends in) and a tail of 9s, lies strictly between the
//   lower neighbour and M, and must round down. Of the decimals with p
//   significant places it is the one nearest below M.
constexpr int fewest_midpoint_digits = 8;
constexpr int least_tail_place = 9;
static_assert([] {
  std::uint64_t ten = 1;
  for (int i = 1; i < least_tail_place; ++i) ten *= 10;
  return ten >= (std::uint64_t{1} << (binary32::significand_bits + 1)) &&
         fewest_midpoint_digits + 1 >= least_tail_place &&
         (std::uint64_t{1} << binary32::significand_bits) >= 10'000'000;  // 2^24 has 8 digits
}());

// Where the tail ends, one of four in turn: right behind M's last digit; at
// the last digit the reader keeps; at the first one it keeps only as the
// sticky flag; and far past that, through long runs of zeros or nines. Each
// at least one place behind M's own digits.
constexpr int kept = console::decimal::max_digits;
constexpr int far_beyond = 100;  // places past the first dropped digit, plus up to 63 more
int tail_end(std::uint32_t bits, int n) {
  switch (bits & 3) {
    case 0:
      return n + 1;
    case 1:
      return std::max(n + 1, kept);
    case 2:
      return std::max(n + 1, kept + 1);
    default:
      return std::max(n + 1, kept + 1) + far_beyond + static_cast<int>((bits >> 2) & 63);
  }
}

// The widest text: a tail to place kept + 1 + far_beyond + 63, the point,
// up to 45 zeros after it for the smallest numbers, the sign, an exponent and
// the bytes after the number, with room to spare.
constexpr std::size_t widest_digits = kept + 1 + far_beyond + 63;
constexpr std::size_t widest_text = widest_digits + 128;

// Writes digits whose first stands in decade F in one of three shapes:
// d.ddd...eF, ddd...e<F + 1 - count>, or in plain fixed notation, the point
// and the zeros where they belong. Returns the end.
char* write_number(char* out, std::string_view digits, int decade, int shape) {
  const auto count = static_cast<int>(digits.size());
  const auto put = [&out](std::string_view s) { out = std::copy(s.begin(), s.end(), out); };
  const auto put_exponent = [&out](int x) {
    *out++ = 'e';
    out = std::to_chars(out, out + 8, x).ptr;
  };
  if (shape == 0) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      put(digits.substr(1));
    }
    put_exponent(decade);
  } else if (shape == 1) {
    put(digits);
    put_exponent(decade + 1 - count);
  } else if (decade < 0) {
    put("0.");
    out = std::fill_n(out, -decade - 1, '0');
    put(digits);
  } else if (count <= decade + 1) {
    put(digits);
    out = std::fill_n(out, decade + 1 - count, '0');
  } else {
    const auto integer = static_cast<std::size_t>(decade) + 1;
    put(digits.substr(0, integer));
    *out++ = '.';
    put(digits.substr(integer));
  }
  return out;
}

// ---- the checks ----

// The bits of x spread over all 32 (the finalizer of MurmurHash3): a cut
// that follows no pattern of the inputs.
constexpr std::uint32_t mixed(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x85eb'ca6bu;
  x ^= x >> 13;
  x *= 0xc2b2'ae35u;
  return x ^ (x >> 16);
}

// The input as a C string literal would show it.
std::string shown(std::string_view text) {
  std::string s;
  for (const char c : text) s += c == '\n' ? std::string("\\n") : std::string(1, c);
  return s;
}

struct failure_record {
  std::uint32_t bits;
  std::array<char, 1024> text;
};

// What the processes share: the next piece of work and the counts; beside
// it, in the same shared memory, each process's first failures.
struct shared_state {
  static constexpr int kept_failures = 8;
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<std::uint64_t> pairs_done{0};
  std::atomic<std::uint64_t> wrong_pairs{0};
  std::atomic<std::uint64_t> wrong_reads{0};
  struct worker {
    int failures = 0;
    std::array<failure_record, kept_failures> list{};
  };
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);  // shared between processes

// A broken reader would otherwise run for the whole time.
constexpr std::uint64_t enough_wrong = 1000;

// The digits made by addition against the C library's exact printing of
// the midpoint as a double (it has 25 significant bits and lies on the
// grid of 2^-150 below 2^129: exact), for a sample of the pairs.
void check_digits(std::uint32_t lo, std::string_view digits, int decade) {
  const double below = std::bit_cast<float>(lo);
  const double above = lo == max_finite_bits ? 0x1p128 : static_cast<double>(std::bit_cast<float>(lo + 1));
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.130e", below + (above - below) / 2);
  std::string printed(buf);
  const std::size_t e = printed.find('e');
  std::string printed_digits = printed.substr(0, 1) + printed.substr(2, e - 2);
  std::string_view made = digits;
  while (printed_digits.back() == '0') printed_digits.pop_back();
  while (made.size() > 1 && made.back() == '0') made.remove_suffix(1);
  if (made != printed_digits || std::stoi(printed.substr(e + 1)) != decade) {
    std::fprintf(stderr, "the digits made for the midpoint above %s are %.*se%d, the C library prints %s\n",
                 hex(std::bit_cast<float>(lo)).c_str(), static_cast<int>(digits.size()), digits.data(),
                 decade, buf);
    std::_Exit(3);
  }
}

class prover {
 public:
  prover(shared_state& shared, shared_state::worker& mine) : shared_(shared), mine_(mine) {}

  // The pairs whose lower floats have the patterns [first, last), all with
  // one exponent field.
  void prove(std::uint32_t first, std::uint32_t last) {
    const binary32::fields f = binary32::decode_bits(first);
    const int e = f.exponent();
    decimal_integer n(2 * std::uint64_t{f.significand()} + 1);
    decimal_integer step(2);
    if (e <= 0) {
      for (int i = 0; i < 1 - e; ++i) {
        n.multiply(5);
        step.multiply(5);
      }
    } else {
      for (int i = 0; i < e - 1; ++i) n.multiply(2);
      for (int i = 1; i < e; ++i) step.multiply(2);
    }
    const int places = std::max(0, 1 - e);  // M = N * 10^-places
    for (std::uint32_t b = first; b < last; ++b) {
      const std::string_view digits = n.digits();
      const int decade = static_cast<int>(digits.size()) - 1 - places;
      if (b == first || b == last - 1 || (b & 0xfff) == 0) check_digits(b, digits, decade);
      prove_pair(b, digits, decade);
      n.add(step);
    }
    shared_.pairs_done.fetch_add(last - first, std::memory_order_relaxed);
  }

 private:
  enum class variant { midpoint, far_one, below };

  void prove_pair(std::uint32_t lo, std::string_view mid, int decade) {
    const auto n = static_cast<int>(mid.size());
    if (n < fewest_midpoint_digits) std::abort();  // the tails above would not lie beside M
    const std::uint32_t hi = lo + 1;               // infinity_bits above the largest float
    const std::uint32_t even = (lo & 1) == 0 ? lo : hi;
    const int shape = static_cast<int>((lo >> 2) % 3);
    const int p = tail_end(lo, n);
    bool wrong = false;
    for (const variant v : {variant::midpoint, variant::far_one, variant::below}) {
      std::copy(mid.begin(), mid.end(), digits_.begin());
      std::size_t count = mid.size();
      std::uint32_t want = even;
      if (v != variant::midpoint) {
        const auto tail = static_cast<std::size_t>(p - n);
        if (v == variant::far_one) {
          std::fill_n(digits_.begin() + static_cast<std::ptrdiff_t>(count), tail - 1, '0');
          digits_[count + tail - 1] = '1';
          want = hi;
        } else {
          std::size_t i = count - 1;
          for (; digits_[i] == '0'; --i) digits_[i] = '9';
          --digits_[i];
          std::fill_n(digits_.begin() + static_cast<std::ptrdiff_t>(count), tail, '9');
          want = lo;
        }
        count += tail;
      }
      char* const number = text_.data() + 1;  // text_[0] holds the minus sign
      char* const end = write_number(number, {digits_.data(), count}, decade, shape);
      const bool overflow = want == infinity_bits;
      if (overflow) want = max_finite_bits;
      // Bytes after the number: a terminator, and digits in the same word
      // that must not count as the number's.
      const std::string_view after = (lo & 16) != 0 ? "\n12345678" : " 9876543";
      std::copy(after.begin(), after.end(), end);
      const auto length = static_cast<std::size_t>(end - number);
      for (const bool negative : {false, true}) {
        const std::string_view text(negative ? text_.data() : number, length + (negative ? 1 : 0));
        const std::uint32_t sign = negative ? sign_mask : 0;
        const std::string_view held(text.data(), text.size() + after.size());
        wrong |= !expect(lo, v, 0, held, text.size(), read_in_place(held), want | sign, overflow, false);
        // Streaming, the number followed by the end of the input or by a
        // line end, in turn, and cut after one of its bytes, from the first
        // to the last, chosen by a hash of the pair, the decimal and the
        // sign: the shapes, tails and ends above turn with the pattern's
        // low bits, and a cut that did too would meet only some of them.
        const bool at_end = (lo & 32) != 0;
        const std::string_view streamed(text.data(), text.size() + (at_end ? 0 : 1));
        const std::size_t cut =
            1 + mixed(lo * 8 + static_cast<std::uint32_t>(v) * 2 + (negative ? 1 : 0)) % text.size();
        wrong |= !expect(lo, v, cut, streamed, text.size(), read_streaming(streamed, cut), want | sign,
                         overflow, at_end);
      }
    }
    if (wrong) shared_.wrong_pairs.fetch_add(1, std::memory_order_relaxed);
  }

  // `cut`: where a streaming read's source was cut, 0 for a read in place.
  bool expect(std::uint32_t lo, variant v, std::size_t cut, std::string_view input, std::size_t length,
              const one_read& r, std::uint32_t want, bool overflow, bool at_end) {
    if (r.bits == want && r.failed == overflow && r.at_end == at_end && r.consumed == length) return true;
    shared_.wrong_reads.fetch_add(1, std::memory_order_relaxed);
    if (mine_.failures >= shared_state::kept_failures) return false;
    failure_record& f = mine_.list.at(static_cast<std::size_t>(mine_.failures++));
    f.bits = lo;
    const char* const what = v == variant::midpoint  ? "the midpoint"
                             : v == variant::far_one ? "a far 1 above the midpoint"
                                                     : "just below the midpoint";
    const std::string how = cut == 0 ? "in place" : "streaming, cut after " + std::to_string(cut) + " bytes";
    std::snprintf(f.text.data(), f.text.size(),
                  "%s above %s, %s: \"%s\" read %s%s%s after %zu of %zu bytes, want %s%s%s", what,
                  hex(std::bit_cast<float>(lo)).c_str(), how.c_str(), shown(input).c_str(),
                  hex(std::bit_cast<float>(r.bits)).c_str(), r.failed ? " failed" : "",
                  r.at_end ? " at the end" : "", r.consumed, length, hex(std::bit_cast<float>(want)).c_str(),
                  overflow ? " failed" : "", at_end ? " at the end" : "");
    return false;
  }

  shared_state& shared_;
  shared_state::worker& mine_;
  std::array<char, widest_digits> digits_{};
  std::array<char, widest_text> text_{'-'};
};

// ---- the work, spread over processes ----

constexpr std::uint32_t chunk_bits = 16;  // a chunk never crosses an exponent field (23 bits)

struct work {
  std::uint64_t first, last;  // lower patterns [first, last)
  [[nodiscard]] std::uint64_t chunks() const {
    return ((last - 1) >> chunk_bits) - (first >> chunk_bits) + 1;
  }
  // The i-th chunk: the patterns of one 2^chunk_bits block within [first, last).
  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> chunk(std::uint64_t i) const {
    const std::uint64_t block = (first >> chunk_bits) + i;
    return {static_cast<std::uint32_t>(std::max(first, block << chunk_bits)),
            static_cast<std::uint32_t>(std::min(last, (block + 1) << chunk_bits))};
  }
};

void run_worker(const work& w, shared_state& shared, shared_state::worker& mine) {
  prover p(shared, mine);
  for (;;) {
    const std::uint64_t i = shared.next_chunk.fetch_add(1);
    if (i >= w.chunks() || shared.wrong_pairs.load(std::memory_order_relaxed) >= enough_wrong) return;
    const auto [first, last] = w.chunk(i);
    p.prove(first, last);
  }
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "prove_reader: %s\nusage: prove_reader [--jobs N] [--range FIRST LAST]\n", why);
  std::exit(2);
}

std::uint64_t hex_pattern(const char* s) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 16);
  if (end == s || *end != '\0' || v > max_finite_bits)
    usage("FIRST and LAST are bit patterns of non-negative finite floats, in hex, up to 7f7fffff");
  return v;
}

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f s", s);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned jobs = exhaustive::processors();
  work w{0, std::uint64_t{max_finite_bits} + 1};
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--jobs" && i + 1 < argc) {
      jobs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
      if (jobs == 0 || jobs > 1024) usage("--jobs takes a number of processes from 1 to 1024");
    } else if (a == "--range" && i + 2 < argc) {
      w.first = hex_pattern(argv[++i]);
      w.last = hex_pattern(argv[++i]) + 1;
      if (w.last <= w.first) usage("LAST comes before FIRST");
    } else {
      usage(("unknown argument " + std::string(a)).c_str());
    }
  }
  const std::uint64_t pairs = w.last - w.first;
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, w.chunks()));
  std::printf(
      "the midpoints above the floats 0x%08llx to 0x%08llx and their neighbours, 12 reads each, in %u %s\n",
      static_cast<unsigned long long>(w.first), static_cast<unsigned long long>(w.last - 1), jobs,
      jobs == 1 ? "process" : "processes");
  std::fflush(stdout);

  static_assert(sizeof(shared_state) % alignof(shared_state::worker) == 0);
  const std::size_t size = sizeof(shared_state) + jobs * sizeof(shared_state::worker);
  void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("prove_reader: mmap");
    return 2;
  }
  auto* const shared = new (memory) shared_state;
  auto* const workers = new (static_cast<char*>(memory) + sizeof(shared_state)) shared_state::worker[jobs];
  std::vector<pid_t> children;
  for (unsigned j = 0; j < jobs; ++j) {
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("prove_reader: fork");
      return 2;
    }
    if (pid == 0) {
      run_worker(w, *shared, workers[j]);
      std::_Exit(0);
    }
    children.push_back(pid);
  }

  const auto start = std::chrono::steady_clock::now();
  const bool terminal = isatty(STDERR_FILENO) != 0;
  double next_line = terminal ? 1 : 60;
  bool broken = false;
  std::size_t running = children.size();
  while (running > 0) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      --running;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "\nprove_reader: a process ended with status 0x%x\n",
                     static_cast<unsigned>(status));
        broken = true;
      }
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t done = shared->pairs_done.load();
    if (elapsed >= next_line) {
      const double left =
          done == 0 ? 0 : elapsed * static_cast<double>(pairs - done) / static_cast<double>(done);
      std::fprintf(stderr, "%s%llu of %llu midpoints (%.1f%%), %llu wrong, %s, about %s left%s",
                   terminal ? "\r" : "", static_cast<unsigned long long>(done),
                   static_cast<unsigned long long>(pairs),
                   100.0 * static_cast<double>(done) / static_cast<double>(pairs),
                   static_cast<unsigned long long>(shared->wrong_pairs.load()), seconds(elapsed).c_str(),
                   seconds(left).c_str(), terminal ? "   " : "\n");
      next_line = elapsed + (terminal ? 1 : 60);  // a line a minute in a log
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (terminal) std::fputc('\n', stderr);

  std::vector<const failure_record*> failures;
  for (unsigned j = 0; j < jobs; ++j)
    for (int k = 0; k < workers[j].failures; ++k)
      failures.push_back(&workers[j].list.at(static_cast<std::size_t>(k)));
  std::sort(failures.begin(), failures.end(),
            [](const failure_record* a, const failure_record* b) { return a->bits < b->bits; });
  if (failures.size() > shared_state::kept_failures) failures.resize(shared_state::kept_failures);
  for (const failure_record* f : failures) std::printf("wrong: %s\n", f->text.data());

  const std::uint64_t done = shared->pairs_done.load();
  const std::uint64_t wrong = shared->wrong_pairs.load();
  std::printf("%llu wrong reads in %s", static_cast<unsigned long long>(shared->wrong_reads.load()),
              seconds(elapsed).c_str());
  if (done != pairs)
    std::printf(", stopped after %llu wrong midpoints", static_cast<unsigned long long>(wrong));
  std::printf("\n%llu midpoints, %llu wrong\n", static_cast<unsigned long long>(done),
              static_cast<unsigned long long>(wrong));
  return broken || wrong != 0 || done != pairs ? 1 : 0;
}
