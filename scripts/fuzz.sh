#!/usr/bin/env bash
# Builds the BMP fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs it for SECONDS
# (default 60) over the seed corpus in build-fuzz/corpus, which
# fuzz/make_corpus.py writes when it is missing, and the inputs of past
# findings in fuzz/regressions. Fails when the fuzzer finds a
# crash, a leak, undefined behaviour, a timeout or too much memory; the input
# that did it is left in build-fuzz/ as crash-*, timeout-*, oom-* or leak-*.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
"$root/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKAVELIN_FUZZ=ON -DKAVELIN_TESTS=OFF -DKAVELIN_CORE_ONLY=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build "$build" --target kavelin_bmp_fuzzer
if [ ! -d "$build/corpus" ]; then
  python3 "$root/fuzz/make_corpus.py" "$build/corpus"
fi
# Allow large allocations that cannot be had (a claimed size is refused with
# a clear error), and hold the resident size to 2 GiB.
cd "$build"
ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  "$build/bin/kavelin_bmp_fuzzer" "$build/corpus" "$root/fuzz/regressions" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=16384 -timeout=10 \
  -max_len=65536 -print_final_stats=1
