#pragma once
// Unsigned integers of a fixed, small capacity: just enough exact arithmetic to
// decide how a decimal rounds to binary32 and how a binary32 rounds to six digits.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "fixed_capacity.hpp"

namespace console::detail {

class bignum {
 public:
  // The largest operand is the reader's: the exact conversion's midpoint, an
  // odd number below 2^25 times up to 10^159, below 2^554: 18 limbs.
  // to_float.cpp argues its operands and checks them against max_bits with
  // pow10_bit_length, as write.cpp does its own; a larger one stops in an
  // index check.
  static constexpr int capacity = 20;
  static constexpr int limb_bits = 32;
  static constexpr int max_bits = limb_bits * capacity;
  // The most decimal digits one step of multiply or divide takes: 10^9 is
  // the largest power of ten below 2^32, so it and any nine digits fit a limb.
  static constexpr int limb_digits = 9;

  constexpr explicit bignum(std::uint64_t v = 0) {
    while (v != 0) {
      push(static_cast<std::uint32_t>(v));
      v >>= limb_bits;
    }
  }

  // The bit length of 10^n, exact, for callers to size their operands.
  static constexpr int pow10_bit_length(int n) {
    bignum p(1);
    p.multiply_pow10(n);
    return p.bit_length();
  }

  constexpr void multiply(std::uint32_t factor, std::uint32_t addend = 0) {
    std::uint64_t carry = addend;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limb_[i]} * factor + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) push(static_cast<std::uint32_t>(carry));
  }

  constexpr void multiply_pow10(int n) {
    for (; n >= limb_digits; n -= limb_digits) multiply(pow10_u32(limb_digits));
    if (n > 0) multiply(pow10_u32(n));
  }

  // Divides by 10^n and returns whether the remainder was non-zero.
  constexpr bool divide_pow10(int n) {
    bool inexact = false;
    for (; n > 0; n -= limb_digits) inexact |= divide(pow10_u32(n < limb_digits ? n : limb_digits)) != 0;
    return inexact;
  }

  constexpr std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rem = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t t = (rem << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(t / divisor);
      rem = t % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(rem);
  }

  // Bit 0 moves to bit `bits`, which must be a bit of the capacity: a
  // negative amount, no shift at all, is refused like an index past it.
  constexpr void shift_left(int bits) {
    check_index(static_cast<std::size_t>(bits), max_bits);
    if (size_ == 0 || bits == 0) return;
    const int words = bits / 32;
    const int rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t next = limb_[i] >> (32 - rest);
        limb_[i] = (limb_[i] << rest) | carry;
        carry = next;
      }
      if (carry != 0) push(carry);
    }
    if (words != 0) {
      check_index(static_cast<std::size_t>(size_ + words - 1), capacity);
      for (int i = size_ - 1; i >= 0; --i) limb_[i + words] = limb_[i];
      for (int i = 0; i < words; ++i) limb_[i] = 0;
      size_ += words;
    }
  }

  // Shifts right and returns whether any bit shifted out was set. The amount
  // is refused as shift_left's is.
  constexpr bool shift_right(int bits) {
    check_index(static_cast<std::size_t>(bits), max_bits);
    const int words = bits / 32;
    const int rest = bits % 32;
    if (words >= size_) {
      const bool lost = size_ != 0;
      size_ = 0;
      return lost;
    }
    bool lost = false;
    for (int i = 0; i < words; ++i) lost |= limb_[i] != 0;
    for (int i = words; i < size_; ++i) limb_[i - words] = limb_[i];
    size_ -= words;
    if (rest != 0) {
      lost |= (limb_[0] & ((std::uint32_t{1} << rest) - 1)) != 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t high = i + 1 < size_ ? limb_[i + 1] << (32 - rest) : 0;
        limb_[i] = (limb_[i] >> rest) | high;
      }
    }
    trim();
    return lost;
  }

  friend constexpr int compare(const bignum& a, const bignum& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    return 0;
  }

  [[nodiscard]] constexpr int bit_length() const {
    return size_ == 0 ? 0 : 32 * (size_ - 1) + static_cast<int>(std::bit_width(limb_[size_ - 1]));
  }

  // The low 64 bits; callers use it once the value is known to fit.
  [[nodiscard]] constexpr std::uint64_t low64() const {
    return (size_ > 1 ? std::uint64_t{limb_[1]} << 32 : 0) | (size_ > 0 ? limb_[0] : 0);
  }

  // 10^n for n up to limb_digits.
  static constexpr std::uint32_t pow10_u32(int n) {
    std::uint32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
  }

 private:
  constexpr void push(std::uint32_t limb) {
    check_index(static_cast<std::size_t>(size_), capacity);
    limb_[size_++] = limb;
  }

  constexpr void trim() {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  std::array<std::uint32_t, capacity> limb_{};
  int size_ = 0;
};

static_assert(std::uint64_t{bignum::pow10_u32(bignum::limb_digits)} * 10 >
              (std::uint64_t{1} << bignum::limb_bits));

}  // namespace console::detail
