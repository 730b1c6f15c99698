#!/usr/bin/env bash
# Builds Kavelin into build/ when needed and starts the viewer with
# FILE-OR-FOLDER. Without an argument it opens a large sample picture, written
# once into the cache folder.
#
#   scripts/run.sh [FILE-OR-FOLDER]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$root/build" --target kavelin kavelin-make-bmp

if [ "$#" -ge 1 ]; then
  target="$1"
else
  cache="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/kavelin"
  target="$cache/sample.bmp"
  if [ ! -f "$target" ]; then
    mkdir -p "$cache"
    echo "Writing a sample picture of 9000 x 6000 pixels (24 bits) to $target"
    "$root/build/bin/kavelin-make-bmp" --bits 24 9000 6000 "$target"
  fi
fi
exec "$root/build/bin/kavelin" "$target"
