#!/usr/bin/env bash
# Builds Kavelin into build/ and runs every test through CTest but those of
# the Windows packages; then builds the Debian package and checks it with
# lintian and appstreamcli (scripts/package.sh); then, where Qt for Windows
# is there, builds Kavelin for Windows and its packages (scripts/windows.sh,
# build-windows/) and runs its tests under wine, requires kavelin-render.exe
# to write what kavelin-render writes, and runs the tests of the packages
# (build/'s, label "windows": the zip's program in a real window, the
# installer, the program folder); then builds it again into build-asan/
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# there; then runs the BMP fuzzer for a short while (scripts/fuzz.sh,
# FUZZ_SECONDS, default 60). Exits with the first failure.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$root/build"
# The tests of the Windows packages (label "windows") run once they are made.
ctest --test-dir "$root/build" --output-on-failure -LE windows
"$root/scripts/package.sh"

# Windows: the same sources built with mingw-w64 against Qt for Windows, the
# tests run under wine.
if "$root/scripts/windows.sh" --qt-archive >/dev/null; then
  "$root/scripts/windows.sh"
  (
    # A wine prefix of the build's own, made without a display (so nothing
    # pops up), without Mono and Gecko and without menu entries on the desktop.
    export WINEPREFIX="$root/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
    unset DISPLAY WAYLAND_DISPLAY
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i
      wineserver -w
    fi
    # One wine server for every run, with its services started here, kept until
    # the last program has run. (Started by a test, the server would be started
    # again for each test and hold CTest's output open until it ended; one that
    # ends when idle for a few seconds can end just as the next program starts,
    # which then fails.) One that still runs is kept, and stopped at the end.
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineserver -p || true
    wine cmd /c exit
    # Now and then (about once in a thousand starts here) wine fails to start
    # a program, which then ends at once without a word; a test is run once
    # more when it fails, so a test that fails twice fails. A test's time is
    # mostly wine starting a program, so four run at once (those that run the
    # program itself run alone).
    ctest --test-dir "$root/build-windows" --output-on-failure --repeat until-pass:2 -j 4
    "$root/tests/windows/compare_render.sh" \
      "$root/build/bin/kavelin-make-bmp" "$root/build/bin/kavelin-render" "$root/build-windows/bin/kavelin-render.exe"
  )
  # The packages as a user gets them: the zip's program in a real window and
  # the installer, under wine on an X server of their own, run by the Linux
  # build's tests (each with a wine prefix of its own), once more when they
  # fail, as above.
  KAVELIN_WINDOWS_BUILD="$root/build-windows" \
    ctest --test-dir "$root/build" -L windows --output-on-failure --repeat until-pass:2
else
  echo "Qt for Windows is not there: the Windows build and its tests are left out." >&2
fi

# The sanitizers: any undefined behaviour, bad access or leak fails the test.
# A picture too large to hold is an error the program reports, so an
# allocation that cannot be had returns null instead of stopping the process.
if [ ! -f "$root/build-asan/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
fi
cmake --build "$root/build-asan"
# Leaks in system libraries are named in scripts/lsan.supp; the ones matched
# are not listed, so that a program whose standard error a test reads says
# only what it says itself.
ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir "$root/build-asan" --output-on-failure -LE windows

"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
