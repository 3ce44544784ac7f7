// The exact integers under the reader's and the writer's rounding: a shift
// by an amount outside the capacity, a negative one too, stops the run in the
// builds that check indexes (debug and sanitizers), as an index past the end
// does, instead of shifting by what the processor makes of it.

#include "bignum.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>

namespace {

using console::detail::bignum;

class shift_left_by : public testing::TestWithParam<int> {};

TEST_P(shift_left_by, a_bit_of_the_capacity_is_taken) {
  bignum b(1);
  b.shift_left(GetParam());
  EXPECT_EQ(b.bit_length(), GetParam() + 1);
}
INSTANTIATE_TEST_SUITE_P(all, shift_left_by, testing::Values(0, 1, 31, 32, 33, bignum::max_bits - 1));

class shift_right_by : public testing::TestWithParam<int> {};

TEST_P(shift_right_by, a_bit_of_the_capacity_is_taken) {
  bignum b(1);
  b.shift_left(bignum::max_bits - 1);
  const bool lost = b.shift_right(GetParam());
  EXPECT_EQ(b.bit_length(), bignum::max_bits - GetParam());
  EXPECT_FALSE(lost);
}
INSTANTIATE_TEST_SUITE_P(all, shift_right_by, testing::Values(0, 1, 31, 32, 33, bignum::max_bits - 1));

class shift_refuses : public testing::TestWithParam<int> {};

// Killed by abort, the index check's end: a sanitizer that found a shift by
// 32 or more would end the run with an exit status instead.
TEST_P(shift_refuses, an_amount_outside_the_capacity) {
  if (!console::detail::indices_checked) GTEST_SKIP() << "this build checks no index";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bignum b(1);
        b.shift_left(GetParam());
      },
      testing::KilledBySignal(SIGABRT), "")
      << "shift_left";
  EXPECT_EXIT(
      {
        bignum b(1);
        b.shift_right(GetParam());
      },
      testing::KilledBySignal(SIGABRT), "")
      << "shift_right";
}
INSTANTIATE_TEST_SUITE_P(all, shift_refuses, testing::Values(-1, -31, -33, INT_MIN + 1, bignum::max_bits));

}  // namespace
