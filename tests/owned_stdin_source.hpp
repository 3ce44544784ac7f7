#pragma once
// A stdin_source made by a test, which builds several in one process: on the
// heap (its 64 KiB buffer is too large for the stack), and with the private
// pipe it may look at a pipe through closed when it goes, as the programs'
// own is closed when their process ends.

#include <memory>

#include "stdin_source.hpp"

struct closing_the_look {
  void operator()(console::stdin_source* source) const {
    source->close_look();
    delete source;
  }
};
using owned_stdin_source = std::unique_ptr<console::stdin_source, closing_the_look>;

inline owned_stdin_source new_stdin_source() { return owned_stdin_source(new console::stdin_source); }
