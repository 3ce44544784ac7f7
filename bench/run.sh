#!/usr/bin/env bash
# Builds the programs, the benchmarks and the floors, measures them side by
# side and prints each ratio beside its target, each against a floor that
# does the same work. A report: no timing fails it; it fails only when
# something cannot be built or run, or a parser gives a wrong value.
#
#   bench/run.sh   (BENCH_BUILD=dir and BENCH_BUILD_CLANG=dir choose the build directories)
#
# The programs and the floors are built with GCC, as the release is; the
# Google Benchmark runs are built with GCC and with Clang, and both reported.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}
clang_build=${BENCH_BUILD_CLANG:-build-bench-clang}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== conditions"
echo "$(date -u '+%F %H:%M UTC'), $(nproc) cores to run on ($(taskset -pc $$ | sed 's/.*: //')), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(uname -srm); $(g++ --version | head -1); $(clang++ --version | head -1)"

echo "== building with GCC in $build and the Google Benchmark runs with Clang in $clang_build"
configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCALCULATORS_BENCHMARKS=ON -DCALCULATORS_STATIC=ON \
    -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" >"$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
}
configure "$build" gcc g++
cmake --build "$build" -j "$(nproc)" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
configure "$clang_build" clang clang++
cmake --build "$clang_build" -j "$(nproc)" --target reader_bench writer_bench >"$work/build.log" ||
  { cat "$work/build.log"; exit 1; }
power=$build/power/power
cylinder=$build/cylinder/cylinder
bare=$build/bench/bare_loop
span=$build/bench/bare_span
cin=$build/bench/cin_float
raw=$build/bench/raw_floor
two_numbers=$build/bench/two_numbers_floor
read_floor=$build/bench/read_floor
timer=$build/bench/spawn_timer
stdio=$build/bench/stdio_run
splice_writer=$build/bench/splice_writer

# Inputs: one long number, long white space before two numbers, and a typed run.
mib=$((1 << 20))
long_number() { printf '0.'; head -c "$1" /dev/zero | tr '\0' '3'; printf '\n2\n'; }
long_space() { head -c "$1" /dev/zero | tr '\0' ' '; printf '2 10\n'; }
long_number $((100 * mib)) >"$work/digits-100m"
long_number $((1024 * mib)) >"$work/digits-1g"
long_space $((100 * mib)) >"$work/spaces-100m"
long_space $((1024 * mib)) >"$work/spaces-1g"
printf '2\n10\n' >"$work/typed"

rows=()
row() { rows+=("$(printf '%-72s %16s   %s' "$1" "$2" "$3")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
# spawn_timer's lines: median_ns min_ns program
field() { awk -v p="$2" '$3 == p { print $'"$3"' }' "$1"; }

echo "== 100 MiB from a file against the slower loops (median of 5 runs, taking turns)"
"$timer" 5 "$work/digits-100m" "$power" "$cin" "$bare" "$span" | tee "$work/loops.txt"
t_power=$(field "$work/loops.txt" "$power" 1)
row "100 MiB digits, file: std::cin >> float program / power" "$(ratio "$(field "$work/loops.txt" "$cin" 1)" "$t_power")" ">= 10x"
row "100 MiB digits, file: power / bare byte loop" "$(ratio "$t_power" "$(field "$work/loops.txt" "$bare" 1)")" "<= 1.5x"
row "100 MiB digits, file: power / block-counting loop" "$(ratio "$t_power" "$(field "$work/loops.txt" "$span" 1)")" "(none)"

echo "== 100 MiB from a file against the read() floor (median of 21 runs, taking turns)"
for kind in digits spaces; do
  "$timer" 21 "$work/$kind-100m" "$power" "$read_floor" | tee "$work/file-$kind.txt"
  row "100 MiB $kind, file: power / read() floor" \
    "$(ratio "$(field "$work/file-$kind.txt" "$power" 1)" "$(field "$work/file-$kind.txt" "$read_floor" 1)")" "<= 1.1x"
done

echo "== 100 MiB through a pipe, cat file | program, both widening it to 1 MiB (median of 21 runs, taking turns)"
for kind in digits spaces; do
  "$timer" --pipe 21 "$work/$kind-100m" "$power" "$read_floor" | tee "$work/pipe-$kind.txt"
  target="<= 1.1x"
  row "100 MiB $kind, pipe: power / read() floor on a 1 MiB pipe" \
    "$(ratio "$(field "$work/pipe-$kind.txt" "$power" 1)" "$(field "$work/pipe-$kind.txt" "$read_floor" 1)")" "$target"
done

echo "== peak resident memory, each program alone under /usr/bin/time, the most of 3 runs, KiB"
# /usr/bin/time forks and execs the program, and the peak the kernel reports
# for it starts from what the fork copied of time's own memory: the read()
# floor, measured the same way, shows that part.
peak() { # program file pipe|file: the most of 3 runs
  for _ in 1 2 3; do
    if [ "$3" = pipe ]; then
      # shellcheck disable=SC2002 # the pipe is what is measured
      cat "$2" | /usr/bin/time -f %M -a -o "$work/peak" "$1" >/dev/null
    else
      /usr/bin/time -f %M -a -o "$work/peak" "$1" <"$2" >/dev/null
    fi
  done
  sort -n "$work/peak" | tail -1
  rm "$work/peak"
}
for how in file pipe; do
  for kind in digits spaces; do
    p_small=$(peak "$power" "$work/$kind-100m" "$how")
    p_large=$(peak "$power" "$work/$kind-1g" "$how")
    f_small=$(peak "$read_floor" "$work/$kind-100m" "$how")
    f_large=$(peak "$read_floor" "$work/$kind-1g" "$how")
    echo "$kind, $how: power $p_small / $p_large, read() floor $f_small / $f_large"
    row "peak memory, 100 MiB / 1 GiB of $kind, $how: power" "$p_small / $p_large KiB" "<= 8192 KiB, equal"
    row "peak memory, 100 MiB / 1 GiB of $kind, $how: read() floor" "$f_small / $f_large KiB" "(the floor)"
  done
done

echo "== one whole run, answers 2 and 10 from a file: instructions (callgrind)"
# The C library's start-up reads the environment for its tunables, so the
# counts are taken in this environment and in an empty one.
instructions() { # out-file program [env -i]
  "${@:3}" valgrind --tool=callgrind --callgrind-out-file="$1" "$2" <"$work/typed" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}
inclusive() { # out-file function
  callgrind_annotate --inclusive=yes "$1" | awk -v f="$2" 'index($0, ":" f " [") { gsub(/,/, "", $1); print $1; exit }'
}
i_two=$(instructions "$work/cg-floor" "$two_numbers")
i_raw=$(instructions "$work/cg-raw" "$raw")
echo "environment of $(env | wc -c) bytes: two-number static-PIE floor $i_two, raw static non-PIE floor $i_raw"
for p in "$power" "$cylinder"; do
  n=$(basename "$p")
  i=$(instructions "$work/cg-$n" "$p")
  echo "$n: $i, of which the C library's tunables set-up $(inclusive "$work/cg-$n" __tunables_init)" \
    "and its self-relocation $(inclusive "$work/cg-$n" _dl_relocate_static_pie)"
  row "whole run, instructions: $n / static-PIE floor reading two numbers" "$(ratio "$i" "$i_two")" "(none)"
  row "whole run, instructions: $n / static non-PIE floor that reads nothing" "$(ratio "$i" "$i_raw")" "(none)"
done
i_power_empty=$(instructions "$work/cg-empty" "$power" env -i)
i_two_empty=$(instructions "$work/cg-empty" "$two_numbers" env -i)
echo "empty environment: power $i_power_empty, two-number floor $i_two_empty"
row "whole run, instructions, empty environment: power / two-number floor" \
  "$(ratio "$i_power_empty" "$i_two_empty")" "(none)"

echo "== one whole run: wall time (median of 2000 runs, taking turns)"
"$timer" 2000 "$work/typed" "$power" "$cylinder" "$two_numbers" "$raw" | tee "$work/run.txt"
t_two=$(field "$work/run.txt" "$two_numbers" 1)
for p in "$power" "$cylinder"; do
  row "whole run, wall time: $(basename "$p") / two-number floor" "$(ratio "$(field "$work/run.txt" "$p" 1)" "$t_two")" \
    "<= 1.3x"
done

# A whole run against the plain C stdio program and the two-number floor,
# from a file and through a pipe, with the system calls and the page faults
# of each; and 100 MiB through a pipe from a writer that copies nothing.
# The whole runs are timed twice: as the system places them, and with the
# timer and every process it starts on one core. A child placed on an idle
# core waits for it to wake, which on a virtual machine adds a few hundred
# microseconds to every run, the same for every program: that time is none
# of the programs' own, and it hides what each costs.
whole_runs_and_pipes() {
  local how where p f t_stdio t_two kind pin through
  local one_core
  one_core=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
  for how in file pipe; do
    through=()
    [ "$how" = pipe ] && through=(--pipe)
    for where in "as placed" "on one core"; do
      pin=()
      [ "$where" = "on one core" ] && pin=(taskset -c "$one_core")
      echo "== one whole run, answers 2 and 10 from a $how, $where: wall time against stdio and the floor (median of 2000 runs, taking turns)"
      "${pin[@]}" "$timer" "${through[@]}" 2000 "$work/typed" "$power" "$cylinder" "$stdio" "$two_numbers" |
        tee "$work/whole.txt"
      t_stdio=$(field "$work/whole.txt" "$stdio" 1)
      t_two=$(field "$work/whole.txt" "$two_numbers" 1)
      for p in "$power" "$cylinder"; do
        f=$(field "$work/whole.txt" "$p" 1)
        row "whole run from a $how, $where: $(basename "$p") / stdio scanf-printf program" "$(ratio "$f" "$t_stdio")" "<= 0.95x"
        row "whole run from a $how, $where: $(basename "$p") / two-number floor" "$(ratio "$f" "$t_two")" "<= 1.05x"
      done
      row "whole run from a $how, $where: two-number floor / stdio scanf-printf program" "$(ratio "$t_two" "$t_stdio")" "(the floor)"
    done
  done

  echo "== one whole run from a file: system calls after start-up (strace) and minor page faults (the median of 5 runs)"
  for p in "$power" "$cylinder" "$stdio" "$two_numbers"; do
    local calls="(no strace)" faults
    if command -v strace >/dev/null; then
      strace -qq -o "$work/trace" "$p" <"$work/typed" >/dev/null
      # Start-up ends with the C library's last mprotect (its read-only relocations).
      calls=$(awk '/^mprotect/ { n = NR } { line[NR] = $0 } END { c = 0; for (i = n + 1; i <= NR; ++i) if (line[i] !~ /^exit_group/ && line[i] !~ /^\+\+\+/) ++c; print c }' "$work/trace")
    fi
    faults=$(for _ in 1 2 3 4 5; do /usr/bin/time -f %R "$p" <"$work/typed" 2>&1 >/dev/null; done | sort -n | sed -n 3p)
    echo "$(basename "$p"): $calls system calls after start-up, $faults minor page faults"
    row "whole run from a file: $(basename "$p"), system calls after start-up / minor page faults" "$calls / $faults" "(as few as the dialogue needs)"
  done

  for kind in digits spaces; do
    echo "== 100 MiB of $kind through a pipe from a writer that copies nothing (splice from the file; median of 21 runs, taking turns)"
    "$timer" --writer "$splice_writer" 21 "$work/$kind-100m" "$power" "$read_floor" | tee "$work/splice-$kind.txt"
    row "100 MiB $kind, pipe from a zero-copy writer: power / read() floor, 1 MiB pipe" \
      "$(ratio "$(field "$work/splice-$kind.txt" "$power" 1)" "$(field "$work/splice-$kind.txt" "$read_floor" 1)")" "<= 1.3x"
  done
}
whole_runs_and_pipes

# Google Benchmark's JSON report, read by name: the runs that failed (the
# report then fails), and a field of the run NAME, an aggregate named as its
# run with _median after it, a run of a fixed count of iterations with
# /iterations:N.
no_errors() {
  python3 - "$1" <<'PY' || exit 1
import json, sys
bad = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("error_occurred")]
for b in bad:
    print("benchmark failed: " + b["name"] + ": " + b.get("error_message", ""))
sys.exit(1 if bad else 0)
PY
}
json_field() { # file name field
  python3 - "$@" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"] == sys.argv[2] or b["name"].startswith(sys.argv[2] + "/iterations:"):
        print(b[sys.argv[3]])
        break
else:
    sys.exit("no " + sys.argv[3] + " of " + sys.argv[2] + " in " + sys.argv[1])
PY
}
# Each run's name, a tab and its field, where it has one.
json_rows() { # file field
  python3 - "$@" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if sys.argv[2] in b:
        print(b["name"] + "\t" + str(b[sys.argv[2]]))
PY
}

# Per number: each kind with both signs mixed, and with positive numbers
# alone (_positive), where a branch on the sign always guesses right.
kinds=(short integers typed nine_digits seventeen_digits subnormals long)
# The same source in three code layouts, since where the code lands moves
# the per-number figures by a few hundredths: as built, every function
# aligned to 64 bytes, and the benchmark's own code moved by 40 bytes.
layouts=(default align64 padded)
layout_flags() { case $1 in align64) echo -falign-functions=64 ;; padded) echo -DREADER_BENCH_PADDING=40 ;; esac; }
layout_dir() { # compiler layout
  local d=$build
  [ "$1" = Clang ] && d=$clang_build
  [ "$2" = default ] && echo "$d" || echo "$d-$2"
}
echo "== building the reader's benchmark in the other layouts"
for compiler in GCC Clang; do
  for layout in "${layouts[@]:1}"; do
    cc=gcc cxx=g++
    [ "$compiler" = Clang ] && cc=clang cxx=clang++
    dir=$(layout_dir "$compiler" "$layout")
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCALCULATORS_BENCHMARKS=ON \
      -DCALCULATORS_STATIC=ON -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx \
      -DCMAKE_CXX_FLAGS="$(layout_flags "$layout")" >"$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
    cmake --build "$dir" -j "$(nproc)" --target reader_bench >"$work/build.log" || { cat "$work/build.log"; exit 1; }
  done
done

for compiler in GCC Clang; do
  dir=$build
  [ "$compiler" = Clang ] && dir=$clang_build

  echo "== $compiler: writer, ns per number (Google Benchmark)"
  "$dir/bench/writer_bench" --benchmark_min_time=0.2 --benchmark_format=json 2>/dev/null >"$work/writer.json"
  no_errors "$work/writer.json"
  json_rows "$work/writer.json" items_per_second | awk -F'\t' '{ printf "  %-34s %8.1f ns/number\n", $1, 1e9 / $2 }'
  for spread in typical all_binades random_floats; do
    mine=$(json_field "$work/writer.json" "format_number/$spread" items_per_second)
    theirs=$(json_field "$work/writer.json" "to_chars_fixed_up/$spread" items_per_second)
    row "$compiler, writer, $spread: format_number / std::to_chars + fix-ups" "$(ratio "$theirs" "$mine")" "<= 1x"
  done

  echo "== $compiler: reader, text in memory, each parser alone (median of 3 repetitions in random order)"
  # Printed for reference: one pass alone puts whatever slows the machine
  # for a moment on one parser.
  "$dir/bench/reader_bench" --benchmark_filter=-side_by_side --benchmark_min_time=0.1 --benchmark_repetitions=3 \
    --benchmark_enable_random_interleaving=true --benchmark_format=json 2>/dev/null >"$work/reader-all.json"
  no_errors "$work/reader-all.json"
  json_rows "$work/reader-all.json" items_per_second | awk -F'\t' '$1 ~ /_median$/ {
      sub(/_median$/, "", $1); split($1, n, "/"); ns[n[2], n[1]] = 1e9 / $2; if (!seen[n[2]]++) order[++k] = n[2] }
    END { for (i = 1; i <= k; ++i)
            printf "  %s: console reader %.1f ns/number, fast_float %.1f, from_chars %.1f, strtof %.1f\n", order[i],
              ns[order[i], "console"], ns[order[i], "fast_float"], ns[order[i], "from_chars"], ns[order[i], "strtof"] }'
  json_rows "$work/reader-all.json" bytes_per_second | awk -F'\t' '$1 ~ /_median$/ {
      sub(/_median$/, "", $1); printf "  %-34s %10.1f MB/s\n", $1, $2 / 1e6 }' | sort

  for layout in "${layouts[@]}"; do
    echo "== $compiler, $layout layout: reader, text in memory, the parsers side by side (median of the ratios of some 2000 pairs)"
    "$(layout_dir "$compiler" "$layout")/bench/reader_bench" --benchmark_filter=side_by_side --benchmark_format=json \
      2>/dev/null >"$work/side-$layout.json"
    no_errors "$work/side-$layout.json"
  done
  counter() { json_field "$work/side-$1.json" "side_by_side/$2" "$3"; }
  for kind in "${kinds[@]}" "${kinds[@]/%/_positive}"; do
    line="  $kind: console reader $(printf '%.1f' "$(counter default "$kind" console_ns)") ns/number"
    for peer in fast_float from_chars strtof; do
      line+=", $peer $(printf '%.1f' "$(counter default "$kind" "${peer}_ns")")"
      if [ "$peer" != fast_float ]; then
        row "$compiler, reader per number, $kind: console / $peer" \
          "$(printf '%.2fx' "$(counter default "$kind" "vs_$peer")")" "(none)"
        continue
      fi
      # The default layout's ratio, then the least and the most of all three.
      spread=$(for layout in "${layouts[@]}"; do counter "$layout" "$kind" vs_fast_float; done |
        sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
      target="<= 1.0x"
      case $kind in nine_digits | seventeen_digits | long) target="<= 0.9x" ;; esac
      row "$compiler, reader per number, $kind: console / fast_float (layouts)" \
        "$(printf '%.2fx' "$(counter default "$kind" vs_fast_float)") ($spread)" "$target, every layout"
    done
    echo "$line; console / fast_float in the layouts ${layouts[*]}:" \
      "$(for layout in "${layouts[@]}"; do printf ' %.2fx' "$(counter "$layout" "$kind" vs_fast_float)"; done)"
  done
done

echo
echo "== ratios beside their targets"
printf '%-72s %16s   %s\n' "measure" "measured" "target"
printf '%s\n' "${rows[@]}"
