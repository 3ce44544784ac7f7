#pragma once
// The console dialogue of both calculators: prompts and labels, numbers read
// from standard input and numbers written to standard output.

#include <cfloat>
#include <string_view>

// The printed digits must not depend on the build: excess precision would
// change the rounding of the calculators' double and float steps.
#if defined(__FAST_MATH__)
#error "the calculators need IEEE arithmetic: build without -ffast-math"
#endif
#if FLT_EVAL_METHOD != 0
#error \
    "the calculators need float and double arithmetic without excess precision (on x86: -msse2 -mfpmath=sse)"
#endif

namespace console {

// Writes text as it stands, with no line end.
void write_text(std::string_view text);

// Reads the next number into `number`; a read that takes nothing leaves it as it was.
void read_number(float& number);

void write_number(float number);

// Writes a line end and flushes.
void end_line();

}  // namespace console
