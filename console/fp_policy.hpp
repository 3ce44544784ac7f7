#pragma once
// The calculators print digits that must not depend on the compiler, its flags
// or the processor, so their float and double steps must round as IEEE 754
// says, one operation at a time. Every source whose arithmetic decides printed
// digits includes this: the programs, and the reader's fast conversion
// (to_float.hpp), which takes one float multiplication or division as
// correctly rounded. The flags that make it hold come from
// the calculators_fp_policy target (cmake/BuildOptions.cmake); the compiler
// cannot show whether multiply-add is contracted, and shows the rest in part.
// Fast-math comes in parts too, each of which changes what some operations
// give (sums regrouped, divisions turned into multiplications by a
// reciprocal, no infinities or NaN, no sign of zero); GCC shows each part that
// takes effect, Clang only -ffinite-math-only and fast-math whole, and a
// build that shows one stops here. Fast-math on the link line is refused
// where the build is configured.

#include <cfloat>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error \
    "the calculators need IEEE arithmetic: build without -ffast-math, -Ofast, -funsafe-math-optimizations, -ffinite-math-only, -fassociative-math, -freciprocal-math or -fno-signed-zeros"
#endif
#if FLT_EVAL_METHOD != 0
#error \
    "the calculators need float and double arithmetic without excess precision (on x86: -msse2 -mfpmath=sse)"
#endif

// Clang shows no sign of -funsafe-math-optimizations, -fassociative-math,
// -freciprocal-math or -fno-signed-zeros given alone, as a compiler launcher
// may add them to the compile lines after the policy's -fno-fast-math. These
// pragmas turn them off for the rest of every file that includes this, over
// whatever the command line says: precise semantics for each operation, and
// for the function attributes through which the back end would regroup too;
// then no contraction, which precise semantics would allow within an
// expression. With them, such flags leave the code generated unchanged.
// They are no match for -ffp-contract=fast, which contracts past pragmas.
#if defined(__clang__)
#pragma float_control(precise, on)
#pragma clang fp contract(off)
#endif
