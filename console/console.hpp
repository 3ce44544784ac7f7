#pragma once
// The console dialogue of both calculators: prompts and labels, numbers read
// from standard input and numbers written to standard output.

#include <string_view>

namespace console {

// Writes text as it stands, with no line end.
void write_text(std::string_view text);

// Reads the next number into `number`; a read that takes nothing leaves it as it was.
void read_number(float& number);

// Writes the number's text, with as many exponent digits as the environment
// asks for at this moment.
void write_number(float number);

// The least number of exponent digits, 2 or 3, that PRINTF_EXPONENT_DIGITS
// asks for at this moment.
int exponent_digits_from_environment();

// Writes a line end and flushes.
void end_line();

}  // namespace console
