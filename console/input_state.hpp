#pragma once

namespace console {

// Shared by all reads of a run; neither flag is ever cleared.
struct input_state {
  bool failed = false;
  bool at_end = false;
};

}  // namespace console
