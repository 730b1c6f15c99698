#!/usr/bin/env bash
# Builds Kavelin into build/ and runs every test through CTest; exits with
# CTest's status.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$root/build"
exec ctest --test-dir "$root/build" --output-on-failure
