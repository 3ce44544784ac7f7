#pragma once
// Buffers of a fixed capacity check every index they write in debug and
// sanitizer builds. An overflow of an array member would otherwise land in the
// next member of the same object, where AddressSanitizer does not look.

#include <cstddef>
#include <cstdlib>

#if !defined(NDEBUG) || defined(_GLIBCXX_ASSERTIONS) || defined(__SANITIZE_ADDRESS__)
#define CONSOLE_CHECK_INDICES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONSOLE_CHECK_INDICES 1
#endif
#endif

namespace console::detail {

#ifdef CONSOLE_CHECK_INDICES
inline constexpr bool indices_checked = true;
#else
inline constexpr bool indices_checked = false;
#endif

// Aborts on an index at or past the capacity. In a constant expression the
// call to abort is itself the error the compiler reports.
constexpr void check_index(std::size_t index, std::size_t capacity) {
  if constexpr (indices_checked) {
    if (index >= capacity) std::abort();
  }
}

}  // namespace console::detail
