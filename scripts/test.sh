#!/usr/bin/env bash
# Builds Kavelin into build/ and runs every test through CTest; then builds it
# again into build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test there; then runs the BMP fuzzer for a short while
# (scripts/fuzz.sh, FUZZ_SECONDS, default 60). Exits with the first failure.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure

# The sanitizers: any undefined behaviour, bad access or leak fails the test.
# A picture too large to hold is an error the program reports, so an
# allocation that cannot be had returns null instead of stopping the process.
if [ ! -f "$root/build-asan/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
fi
cmake --build "$root/build-asan"
# Leaks in system libraries are named in scripts/lsan.supp.
ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure

"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
