#!/usr/bin/env bash
# Builds the programs, the benchmarks and the floors, measures them side by
# side and prints each ratio beside its target. A report: no timing fails it;
# it fails only when something cannot be built or run.
#
#   bench/run.sh            (BENCH_BUILD=dir to choose the build directory)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== building in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCALCULATORS_BENCHMARKS=ON >"$work/cmake.log" ||
  { cat "$work/cmake.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
power=$build/power/power
cylinder=$build/cylinder/cylinder
bare=$build/bench/bare_loop
span=$build/bench/bare_span
cin=$build/bench/cin_float
raw=$build/bench/raw_floor
read_floor=$build/bench/read_floor
timer=$build/bench/spawn_timer

# Inputs: one long number, long white space before two numbers, and a typed run.
mib=$((1 << 20))
long_number() { printf '0.'; head -c "$1" /dev/zero | tr '\0' '3'; printf '\n2\n'; }
long_space() { head -c "$1" /dev/zero | tr '\0' ' '; printf '2 10\n'; }
long_number $((100 * mib)) >"$work/digits-100m"
long_number $((1024 * mib)) >"$work/digits-1g"
long_space $((100 * mib)) >"$work/space-100m"
long_space $((1024 * mib)) >"$work/space-1g"
printf '2\n10\n' >"$work/typed"

rows=()
row() { rows+=("$(printf '%-58s %12s   %s' "$1" "$2" "$3")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
field() { awk -v p="$2" '$4 == p { print $'"$3"' }' "$1"; }

echo "== reading 100 MiB of digits from a file (median of 5 runs, taking turns)"
"$timer" 5 "$work/digits-100m" "$power" "$cin" "$bare" "$span" "$read_floor" | tee "$work/read.txt"
t_power=$(field "$work/read.txt" "$power" 1)
t_cin=$(field "$work/read.txt" "$cin" 1)
t_bare=$(field "$work/read.txt" "$bare" 1)
row "100 MiB digits: std::cin >> float time / power time" "$(ratio "$t_cin" "$t_power")" ">= 10x"
t_span=$(field "$work/read.txt" "$span" 1)
row "100 MiB digits: power time / bare byte loop time" "$(ratio "$t_power" "$t_bare")" "<= 1.5x"
row "100 MiB digits: power time / block-counting loop time" "$(ratio "$t_power" "$t_span")" "(no target)"
t_read_floor=$(field "$work/read.txt" "$read_floor" 1)
row "100 MiB digits: power time / read() in 64 KiB blocks" "$(ratio "$t_power" "$t_read_floor")" "<= 1.2x"

echo "== reading 100 MiB of digits through a pipe, cat file | program (median of 11 runs, taking turns)"
"$timer" --pipe 11 "$work/digits-100m" "$power" "$read_floor" | tee "$work/pipe.txt"
t_pipe=$(field "$work/pipe.txt" "$power" 1)
t_floor=$(field "$work/pipe.txt" "$read_floor" 1)
row "100 MiB digits, pipe: power time / read() 64 KiB blocks" "$(ratio "$t_pipe" "$t_floor")" "<= 1.5x"

echo "== peak resident memory of power"
for f in digits-100m digits-1g space-100m space-1g; do
  "$timer" 1 "$work/$f" "$power" >"$work/rss-$f.txt"
  echo "$f: $(field "$work/rss-$f.txt" "$power" 3) KiB"
done
for f in digits-100m digits-1g; do
  "$timer" --pipe 1 "$work/$f" "$power" >"$work/rss-pipe-$f.txt"
  echo "$f through a pipe: $(field "$work/rss-pipe-$f.txt" "$power" 3) KiB"
done
for kind in digits space; do
  small=$(field "$work/rss-$kind-100m.txt" "$power" 3)
  large=$(field "$work/rss-$kind-1g.txt" "$power" 3)
  row "peak memory, 100 MiB / 1 GiB of $kind" "$small / $large KiB" "<= 8192 KiB, equal"
done
small=$(field "$work/rss-pipe-digits-100m.txt" "$power" 3)
large=$(field "$work/rss-pipe-digits-1g.txt" "$power" 3)
row "peak memory, 100 MiB / 1 GiB of digits, pipe" "$small / $large KiB" "<= 8192 KiB, equal"

echo "== one whole run, answers 2 and 10 from a file: instructions (callgrind)"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$work/typed" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}
i_raw=$(instructions "$raw")
for p in "$power" "$cylinder"; do
  i=$(instructions "$p")
  echo "$(basename "$p"): $i, raw floor: $i_raw"
  row "whole run: $(basename "$p") instructions / raw static floor" "$(ratio "$i" "$i_raw")" "<= 4x"
done

echo "== one whole run: wall time (median of 2000 runs, taking turns)"
"$timer" 2000 "$work/typed" "$power" "$cylinder" "$raw" | tee "$work/run.txt"
t_raw=$(field "$work/run.txt" "$raw" 1)
for p in "$power" "$cylinder"; do
  row "whole run: $(basename "$p") wall time / raw static floor" "$(ratio "$(field "$work/run.txt" "$p" 1)" "$t_raw")" "<= 1.3x"
done

no_errors() {
  if awk -F, 'NR > 1 && $9 == "true" { print "benchmark failed: " $1 ": " $10; bad = 1 } END { exit !bad }' "$1"; then
    exit 1
  fi
}

echo "== writer: ns per number (Google Benchmark)"
"$build/bench/writer_bench" --benchmark_min_time=0.2 --benchmark_format=csv 2>/dev/null >"$work/writer.csv"
# name,iterations,real_time,cpu_time,time_unit,...,error_occurred,error_message;
# one iteration writes 4096 numbers
no_errors "$work/writer.csv"
awk -F, 'NR > 1 { gsub(/"/, "", $1); printf "  %-32s %8.1f ns/number\n", $1, $3 / 4096 }' "$work/writer.csv"
for spread in typical all_binades; do
  mine=$(awk -F, -v n="\"format_number/$spread\"" '$1 == n { print $3 }' "$work/writer.csv")
  theirs=$(awk -F, -v n="\"to_chars_fixed_up/$spread\"" '$1 == n { print $3 }' "$work/writer.csv")
  row "writer, $spread: format_number time / to_chars time" "$(ratio "$mine" "$theirs")" "<= 1x"
done

echo "== reader: text in memory, each parser alone (Google Benchmark, median of 5 repetitions in random order)"
# One pass alone puts whatever slows the machine for a moment on one parser:
# each benchmark runs five times, the runs of all of them interleaved.
"$build/bench/reader_bench" --benchmark_filter=-side_by_side --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null >"$work/reader-all.csv"
# name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,...
no_errors "$work/reader-all.csv"
awk -F, 'NR == 1 || $1 ~ /_median"$/ { sub(/_median"$/, "\"", $1); print }' OFS=, "$work/reader-all.csv" >"$work/reader.csv"
# The per-number runs take a million numbers an iteration and check every
# value against strtof's (a mismatch is an error above).
ns_per_number() {
  awk -F, -v n="\"$1\"" '$1 == n {
    scale = $5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : $5 == "s" ? 1e9 : 1
    printf "%.1f", $3 * scale / 1e6 }' "$work/reader.csv"
}
for kind in short nine_digits long; do
  line="  $kind: console reader $(ns_per_number "console_reader_n/$kind") ns/number"
  for peer in fast_float from_chars strtof; do line+=", $peer $(ns_per_number "${peer}_n/$kind")"; done
  echo "$line"
done
awk -F, 'NR > 1 && $1 !~ /_n\// { gsub(/"/, "", $1); printf "  %-32s %10.1f MB/s\n", $1, $6 / 1e6 }' "$work/reader.csv" | sort

echo "== reader: text in memory, the parsers side by side (median of the ratios of some 2000 pairs)"
# The ratios with targets: the parsers take turns on each chunk of 4096
# numbers, so that the two runs of a pair see the same machine.
"$build/bench/reader_bench" --benchmark_filter=side_by_side --benchmark_format=csv 2>/dev/null >"$work/side.csv"
no_errors "$work/side.csv"
# The counters are columns named in the header: <parser>_ns and vs_<peer>.
counter() {
  awk -F, -v n="\"side_by_side/$1/" -v c="\"$2\"" '
    NR == 1 { for (i = 1; i <= NF; ++i) if ($i == c) col = i }
    NR > 1 && index($1, n) == 1 { print $col }' "$work/side.csv"
}
for kind in short nine_digits long; do
  line="  $kind: console reader $(printf '%.1f' "$(counter "$kind" console_ns)") ns/number"
  for peer in fast_float from_chars strtof; do
    line+=", $peer $(printf '%.1f' "$(counter "$kind" "${peer}_ns")")"
    target="(no target)"
    [ "$peer" = fast_float ] && target="<= 1x"
    row "reader per number, $kind: console / $peer" "$(printf '%.2fx' "$(counter "$kind" "vs_$peer")")" "$target"
  done
  echo "$line"
done

echo
echo "== ratios beside their targets"
printf '%-58s %12s   %s\n' "measure" "measured" "target"
printf '%s\n' "${rows[@]}"
