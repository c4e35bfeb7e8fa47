#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time.
#   fuzz/run.sh               each target for 60 s
#   FUZZ_SECONDS=300 fuzz/run.sh
#   FUZZ_TARGETS="options" fuzz/run.sh    only these targets
# Findings (crash-*, leak-*, timeout-*) are left in the build folder, named in the output.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
cxx=${FUZZ_CXX:-clang++-14}
if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "fuzz: $cxx not found (apt-get install clang-14)" >&2
    exit 1
fi
mkdir -p "$out"
# The fuzzers link the game's own libraries, built once more with clang's instrumentation.
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DZENDRAK_FUZZ=ON -DZENDRAK_TESTS=OFF -DZENDRAK_BENCH=OFF -DZENDRAK_SOUND=OFF \
    -DZENDRAK_WINDOW=OFF -DZENDRAK_WEB=OFF > "$out/configure.log" ||
    { cat "$out/configure.log"; exit 1; }
targets=${FUZZ_TARGETS:-"key_decoder input_line champions_table options settings window_keys page_keymap hall_submission"}
status=0
for target in $targets; do
    echo "== building $target"
    cmake --build "$out" -j "${JOBS:-$(nproc)}" --target "fuzz_$target" > "$out/build.log" ||
        { cat "$out/build.log"; exit 1; }
    cp "$out/fuzz/fuzz_$target" "$out/$target"
    mkdir -p "$out/corpus-$target"
    echo "== running $target for $seconds s"
    # The line fuzzer tries long inputs from the start (lines to and past 255 characters)
    # instead of growing them slowly, and no longer than a few such lines, since every key
    # renders a frame; both start from the committed seeds in fuzz/corpus.
    lengths="-max_len=4096"
    if [ "$target" = input_line ]; then
        lengths="-max_len=1024 -len_control=0"
    fi
    # A submission: room for the committed whole games (up to 10 kB) and some over.
    if [ "$target" = hall_submission ]; then
        lengths="-max_len=16384"
    fi
    # shellcheck disable=SC2086
    if ! (cd "$out" && "./$target" -max_total_time="$seconds" -print_final_stats=1 \
            $lengths "corpus-$target" "$here/corpus/$target" 2>&1 |
            tee "$target.log" |
            grep -E "^#[0-9]+[[:space:]]*(DONE|INITED)|stat::number_of_executed_units|ERROR|SUMMARY|crash-|Test unit written"); then
        :
    fi
    if grep -qE "ERROR: |Test unit written" "$out/$target.log"; then
        echo "== $target: FINDING (see $out/$target.log)"
        status=1
    elif ! grep -qE "^#[0-9]+[[:space:]]*DONE" "$out/$target.log"; then
        echo "== $target: did not run to its end (see $out/$target.log)"
        status=1
    else
        echo "== $target: no findings"
    fi
done
exit $status
