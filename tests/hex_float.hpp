#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

// A float as failure messages show it: exact hex value and its bits.
inline std::string hex(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a (0x%08x)", static_cast<double>(f), std::bit_cast<std::uint32_t>(f));
  return buf;
}
