#!/usr/bin/env bash
# Renders generated BMP files with the Linux kavelin-render and with
# kavelin-render.exe under wine, and requires the same result from both: the
# same exit status, the same message and an output file equal byte for byte.
#
#   tests/windows/compare_render.sh MAKE_BMP RENDER RENDER_EXE
#
# MAKE_BMP and RENDER are the Linux kavelin-make-bmp and kavelin-render;
# RENDER_EXE runs under ${WINE:-wine} in the prefix WINEPREFIX names. The
# files, one of them beyond 4 GiB (sparse, its top rows written past 4 GiB),
# are made in a temporary folder that is removed at the end.
set -euo pipefail

if [ "$#" -ne 3 ]; then
  echo "Usage: $0 MAKE_BMP RENDER RENDER_EXE" >&2
  exit 2
fi
make_bmp="$(realpath "$1")"
render="$(realpath "$2")"
render_exe="$(realpath "$3")"
wine="${WINE:-wine}"

work="$(mktemp -d "${TMPDIR:-/tmp}/kavelin-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Small pictures of every depth, bottom-up and top-down; odd widths leave
# padding bits and bytes in the rows.
"$make_bmp" --bits 1 997 611 mono.bmp
"$make_bmp" --bits 1 --top-down 333 222 mono-top-down.bmp
"$make_bmp" --bits 8 1203 815 indexed.bmp
"$make_bmp" --bits 8 --top-down 1203 815 indexed-top-down.bmp
"$make_bmp" --bits 24 1601 1203 colour.bmp
"$make_bmp" --bits 24 --top-down 333 222 colour-top-down.bmp
# The other kinds: 4 bits, RLE8, 16 bits with bit fields, 32 bits plain and
# with alpha; and a file that ends early (a warning, the same on both).
"$make_bmp" --bits 4 801 603 four.bmp
"$make_bmp" --rle8 1203 815 runs.bmp
"$make_bmp" --bits 16 703 501 high.bmp
"$make_bmp" --bits 32 555 444 plain32.bmp
"$make_bmp" --bits 32 --bit-fields --alpha 555 444 alpha.bmp
head -c 500000 colour.bmp > cut.bmp
# 20000 x 72000 pixels of 24 bits: 4.32 GB, all zeros but the top 400 rows,
# which a bottom-up file keeps at its end, from byte 4 296 000 054 on.
"$make_bmp" --sparse 20000 72000 huge.bmp
"$make_bmp" 20000 400 top.bmp
dd if=top.bmp of=huge.bmp bs=1M iflag=skip_bytes oflag=seek_bytes skip=54 seek=$((54 + 71600 * 60000)) \
  conv=notrunc status=none
rm top.bmp
mkdir folder.bmp
# Each program writes in a folder of its own under the same names, so that
# messages that name the output are the same; taken.bmp is a folder there.
mkdir -p linux/taken.bmp windows/taken.bmp

failed=0

# Renders INPUT into OUTPUT with the options that follow, with both programs,
# and compares what they did.
compare() {
  local input="$1" output="$2"
  shift 2
  local status_linux=0 status_windows=0
  rm -f linux/out.* windows/out.*
  (cd linux && exec "$render" "$@" "../$input" "$output") 2>linux.err || status_linux=$?
  (cd windows && exec "$wine" "$render_exe" "$@" "../$input" "$output") 2>windows.err || status_windows=$?
  # Now and then wine fails to start a program, which then ends at once
  # without a word: such a run is made once more, as the tests are.
  if [ "$status_windows" -ne 0 ] && ! [ -s windows.err ]; then
    status_windows=0
    rm -f windows/out.*
    (cd windows && exec "$wine" "$render_exe" "$@" "../$input" "$output") 2>windows.err || status_windows=$?
  fi
  # Standard error is a text stream on Windows: its lines end in CR LF.
  sed -i 's/\r$//' windows.err
  local problem=""
  if [ "$status_linux" -ne "$status_windows" ]; then
    problem="exit status $status_linux on Linux, $status_windows on Windows;
  Linux said: $(head -c 500 linux.err)
  Windows said: $(head -c 500 windows.err)"
  elif ! cmp -s linux.err windows.err; then
    problem="the messages differ: $(diff linux.err windows.err | head -5)"
  elif [ -f "linux/$output" ] && ! [ -f "windows/$output" ]; then
    problem="only the Linux program wrote $output"
  elif ! [ -f "linux/$output" ] && [ -f "windows/$output" ]; then
    problem="only the Windows program wrote $output"
  elif [ -f "linux/$output" ] && ! cmp "linux/$output" "windows/$output"; then
    problem="the files differ"
  fi
  if [ -n "$problem" ]; then
    echo "DIFFERENT: $input${*:+ $*} -> $output: $problem"
    failed=1
  else
    echo "same: $input${*:+ $*} -> $output (exit status $status_linux)"
  fi
}

for input in mono.bmp mono-top-down.bmp indexed.bmp indexed-top-down.bmp colour.bmp colour-top-down.bmp huge.bmp \
  four.bmp runs.bmp high.bmp plain32.bmp alpha.bmp cut.bmp; do
  compare "$input" out.bmp
  compare "$input" out.png --client 640x480
  compare "$input" out.bmp --client 640x480 --smooth
  compare "$input" out.png --smooth
  compare "$input" out.bmp --fragment 10,20,300,200
  compare "$input" out.png --client 200x150 --smooth --fragment 5,7,250,190
  compare "$input" out.bmp --levels --contrast 3
  compare "$input" out.png --client 640x480 --smooth --levels --contrast -2
  # Turned: mirrored, then turned, whole, smoothed, a fragment and a view.
  compare "$input" out.bmp --client 640x480 --turn 90
  compare "$input" out.png --client 640x480 --smooth --turn 270 --mirror
  compare "$input" out.bmp --client 200x150 --turn 180 --fragment 5,7,250,190
  compare "$input" out.png --client 320x240 --mirror --view 3,5,1.5
done
# Fragments of the huge file's top rows, and across where they end.
compare huge.bmp out.bmp --fragment 100,10,1900,390
compare huge.bmp out.png --client 800x600 --smooth --fragment 100,300,2100,500 --levels
# What is refused: a missing file, a folder, a folder as the output.
compare missing.bmp out.bmp
compare folder.bmp out.bmp
compare colour-top-down.bmp taken.bmp

exit "$failed"
