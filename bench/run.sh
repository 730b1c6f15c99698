#!/usr/bin/env bash
# Times Kavelin's loads of large BMP files against the floor (reading the same
# rows and nothing else) and against the tools users would pick instead, warm
# (file in the page cache) and cold (file evicted first). See bench/README.md.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/bin"

dir="${TMPDIR:-/tmp}/kavelin-bench"
sizes="24:20000x15000,8:30000x20000,24:40000x30000,32f:32000x18000,4:40000x30000,rle8:40000x30000"
client="1920x1080"
runs=5
peer_runs=1
parallel=8
sparse_huge=0
install_peers=0
peers=1
keep=0
peer_timeout=900
before=""
# Outputs go to memory, so that writing them (kavelin-render syncs its file
# to disk) does not count as loading.
out_dir=/dev/shm
[ -d "$out_dir" ] && [ -w "$out_dir" ] || out_dir="${TMPDIR:-/tmp}"

usage() {
  cat <<'EOF'
Usage: bench/run.sh [options]

  --dir DIR          scratch folder for the generated files (default $TMPDIR/kavelin-bench)
  --sizes LIST       files to generate, KIND:WxH separated by commas; KIND is 1, 4, 8, 16 (5-6-5 bit
                     fields), 24, 32, 32f (32-bit bit fields), 32a (the same with an alpha gradient)
                     or rle8 (default 24:20000x15000,8:30000x20000,24:40000x30000,
                     32f:32000x18000,4:40000x30000,rle8:40000x30000)
  --client WxH       client area (default 1920x1080)
  --runs N           runs of each Kavelin figure, warm and cold; the median is shown (default 5)
  --peer-runs N      runs of each peer figure (default 1: peers take minutes on big files)
  --peer-timeout S   seconds after which a peer run counts as failed (default 900)
  --out-dir DIR      where the pictures made are written (default /dev/shm)
  --parallel N       reads in flight for the parallel floor (default 8)
  --sparse-huge      add a sparse 24-bit file beyond 4 GiB (60000 x 30000) for the scaling row
  --quick            smoke run: small files (24:4000x3000,8:6000x4000,32f:3000x2000,4:6000x4000,
                     rle8:6000x4000), 2 runs
  --install-peers    install ImageMagick, GraphicsMagick, libvips-tools and Pillow with apt-get
  --no-peers         time Kavelin and the floors only
  --keep             keep the generated files (default: delete them at the end)
  --before DIR       also time the kavelin-render in DIR (an earlier build's bin/), for before and after
  --help             show this text
EOF
}

while [ $# -gt 0 ]; do
  case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --client) client="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --peer-runs) peer_runs="$2"; shift 2 ;;
    --parallel) parallel="$2"; shift 2 ;;
    --peer-timeout) peer_timeout="$2"; shift 2 ;;
    --out-dir) out_dir="$2"; shift 2 ;;
    --sparse-huge) sparse_huge=1; shift ;;
    --quick) sizes="24:4000x3000,8:6000x4000,32f:3000x2000,4:6000x4000,rle8:6000x4000"; runs=2; shift ;;
    --install-peers) install_peers=1; shift ;;
    --no-peers) peers=0; shift ;;
    --keep) keep=1; shift ;;
    --before) before="$2"; shift 2 ;;
    --help) usage; exit 0 ;;
    *) echo "bench/run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
cw="${client%x*}"
ch="${client#*x}"

if [ "$install_peers" = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "bench/run.sh: --install-peers needs root (apt-get)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick graphicsmagick libvips-tools python3-pil >/dev/null
fi

# The programs, built with the rest.
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$root/build" --target kavelin-render kavelin-make-bmp kavelin-bench-floor kavelin-bench-viewer \
  kavelin-bench-start-floor kavelin-bench-rle-floor kavelin-bench-launch >/dev/null
# The launch to the picture on screen needs Xlib (a build without it has no
# such targets) and an X display.
paint=0
if [ -n "${DISPLAY:-}" ] && cmake --build "$root/build" --target kavelin kavelin-bench-paint kavelin-bench-paint-floor \
     >/dev/null 2>&1; then
  paint=1
fi
if [ -n "$before" ] && [ ! -x "$before/kavelin-render" ]; then
  echo "bench/run.sh: --before $before holds no kavelin-render" >&2
  exit 1
fi

# --- files ------------------------------------------------------------------

# What kavelin-make-bmp writes for a kind of file: its options (kind_args),
# bits a pixel, the bytes before the pixels, and the name's part (kind_name).
kind_info() { # KIND
  case "$1" in
    1|4|8|24|32) kind_args=(--bits "$1"); kind_bits=$1; kind_name="${1}bit" ;;
    16) kind_args=(--bits 16); kind_bits=16; kind_name="16bit-fields" ;;
    32f) kind_args=(--bits 32 --bit-fields); kind_bits=32; kind_name="32bit-fields" ;;
    32a) kind_args=(--bits 32 --bit-fields --alpha); kind_bits=32; kind_name="32bit-alpha" ;;
    rle8) kind_args=(--rle8); kind_bits=8; kind_name="8bit-rle" ;;
    *) echo "bench/run.sh: unknown kind of file \"$1\" in --sizes" >&2; exit 2 ;;
  esac
  case "$1" in 16|32f|32a) kind_head=138 ;; *) kind_head=54 ;; esac
  if [ "$kind_bits" -le 8 ]; then kind_head=$(( kind_head + 4 * (1 << kind_bits) )); fi
}

# The size of an uncompressed file. A run-length file's is known once it is
# written; this is the size of its picture uncompressed, which its codes stay
# well below, and is what the disk check counts.
file_bytes() { # KIND W H
  kind_info "$1"
  echo $(( kind_head + (($2 * kind_bits + 31) / 32 * 4) * $3 ))
}

# Whether the file is there as kavelin-make-bmp writes it: of its size, or a
# run-length file at all (the program writes under another name and renames
# only a complete file).
file_ready() { # KIND W H FILE
  [ -f "$4" ] && { [ "$1" = rle8 ] || [ "$(stat -c %s "$4")" = "$(file_bytes "$1" "$2" "$3")" ]; }
}

files=()
need=0
for spec in ${sizes//,/ }; do
  kind="${spec%%:*}"; wh="${spec#*:}"; w="${wh%x*}"; h="${wh#*x}"
  kind_info "$kind"
  f="$dir/kavelin-bench-${kind_name}-${w}x${h}.bmp"
  files+=("$kind $w $h $f")
  if ! file_ready "$kind" "$w" "$h" "$f"; then
    need=$(( need + $(file_bytes "$kind" "$w" "$h") ))
  fi
done
mkdir -p "$dir"
free=$(( $(df -Pk "$dir" | awk 'NR == 2 { print $4 }') * 1024 ))
margin=$(( 10 * 1024 * 1024 * 1024 ))
if [ $(( need + margin )) -gt "$free" ]; then
  echo "bench/run.sh: the files need $(( need >> 20 )) MiB and 10 GiB must stay free, but $dir has" \
       "only $(( free >> 20 )) MiB free; choose smaller --sizes or another --dir" >&2
  exit 1
fi
for entry in "${files[@]}"; do
  read -r kind w h f <<<"$entry"
  if ! file_ready "$kind" "$w" "$h" "$f"; then
    echo "generating $f" >&2
    kind_info "$kind"
    "$bin/kavelin-make-bmp" "${kind_args[@]}" "$w" "$h" "$f"
  fi
done
if [ "$sparse_huge" = 1 ]; then
  f="$dir/kavelin-bench-24bit-60000x30000-sparse.bmp"
  [ -f "$f" ] || "$bin/kavelin-make-bmp" --bits 24 --sparse 60000 30000 "$f"
  files+=("24 60000 30000 $f")
fi
cleanup() {
  rm -rf "$dir"/kavelin-bench-out.* "$out_dir/kavelin-bench-out-$$".*
  if [ "$keep" = 0 ]; then
    for entry in "${files[@]}"; do rm -f "${entry##* }"; done
    rmdir "$dir" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# --- measuring ----------------------------------------------------------------

# Drops a file's pages from the page cache.
evict() {
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$1"
}

# One run: sets run_ms (wall clock of the whole process), run_in (the figure
# after "ms " that the program prints about its own work, if any) and run_kb
# (peak resident memory).
run_once() { # timeout-seconds command...
  local limit="$1"; shift
  local mem="$dir/kavelin-bench-out.mem" out start end
  start=$(date +%s%N)
  if ! out=$(timeout "$limit" /usr/bin/time -f %M -o "$mem" "$@" 2>/dev/null); then
    run_ms=""; run_in=""; run_kb=0; return 1
  fi
  end=$(date +%s%N)
  run_kb=$(tail -n 1 "$mem")
  run_ms=$(awk -v n=$(( end - start )) 'BEGIN { printf "%.1f", n / 1e6 }')
  run_in=$(sed -n 's/.*ms \([0-9.]*\).*/\1/p' <<<"$out" | head -n 1)
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A warm cold warm_in cold_in peak inproc walk_note
rows=()

# Cold runs first (each after evicting the file), then warm runs (the last
# cold run has brought the pages it needs into the cache). With internal=1 the
# row's figures are the program's own (in-process) milliseconds.
measure() { # key file count internal timeout command...
  local key="$1" file="$2" count="$3" internal="$4" limit="$5"; shift 5
  local c=() w=() ci=() wi=() kb=0 i failed=0
  for (( i = 0; i < 2 * count; ++i )); do
    (( i < count )) && evict "$file"
    if ! run_once "$limit" "$@"; then failed=1; break; fi
    if (( i < count )); then c+=("$run_ms"); ci+=($run_in); else w+=("$run_ms"); wi+=($run_in); fi
    (( run_kb > kb )) && kb=$run_kb
  done
  inproc[$key]=$internal
  if [ "$failed" = 1 ]; then
    cold[$key]="fail"; warm[$key]="fail"; peak[$key]="-"
  else
    cold[$key]=$(median "${c[@]}"); warm[$key]=$(median "${w[@]}"); peak[$key]=$(( kb / 1024 ))
    cold_in[$key]=$(median "${ci[@]}"); warm_in[$key]=$(median "${wi[@]}")
    if [ "$internal" = 1 ]; then cold[$key]="${cold_in[$key]}"; warm[$key]="${warm_in[$key]}"; fi
  fi
  rows+=("$key")
  echo "  $key: warm ${warm[$key]} ms, cold ${cold[$key]} ms, peak ${peak[$key]} MB" >&2
}

have() { command -v "$1" >/dev/null 2>&1; }
pil_python=""
for p in /usr/bin/python3 python3; do
  if "$p" -c 'import PIL' 2>/dev/null; then pil_python="$p"; break; fi
done

out="$out_dir/kavelin-bench-out-$$"

# ImageMagick itself (not a wrapper of the same name), with limits that let it
# open these pictures: Debian's policy refuses any side beyond 16K pixels.
magick=""
for c in magick /usr/bin/convert-im6.q16 /usr/bin/convert convert; do
  if have "$c"; then magick="$(command -v "$c")"; break; fi
done
mkdir -p "$out.policy"
cat >"$out.policy/policy.xml" <<'EOF'
<policymap>
  <policy domain="resource" name="width" value="1MP"/>
  <policy domain="resource" name="height" value="1MP"/>
  <policy domain="resource" name="area" value="100GP"/>
  <policy domain="resource" name="memory" value="16GiB"/>
  <policy domain="resource" name="map" value="32GiB"/>
  <policy domain="resource" name="disk" value="64GiB"/>
</policymap>
EOF
export MAGICK_CONFIGURE_PATH="$out.policy"

# Start-up: a 100 x 100 picture, so that the process is nearly all there is.
# The launcher times many starts itself (a shell's clock is too coarse); the
# floor is a C program that reads the file and writes its rows.
small="$dir/kavelin-bench-24bit-100x100.bmp"
"$bin/kavelin-make-bmp" --bits 24 100 100 "$small" >/dev/null
files+=("24 100 100 $small")
launches=$(( runs * 20 + 1 ))
echo "start-up" >&2
k="kavelin-bench-24bit-100x100|"
measure "${k}floor start-up (C program)" "$small" 1 1 600 "$bin/kavelin-bench-launch" "$launches" "$bin/kavelin-bench-start-floor" "$small" "$out.bmp"
measure "${k}kavelin-render start-up" "$small" 1 1 600 "$bin/kavelin-bench-launch" "$launches" "$bin/kavelin-render" "$small" "$out.bmp"
if [ -n "$before" ]; then
  measure "${k}kavelin-render (before) start-up" "$small" 1 1 600 "$bin/kavelin-bench-launch" "$launches" "$before/kavelin-render" "$small" "$out.bmp"
fi

# Whether the run-length floor decodes the rows whose codes kavelin-render
# reads (the loaders' own list), in the same order, each once.
same_rows() { # option... file
  cmp -s <("$bin/kavelin-bench-floor" --list --client "$client" "$@" | uniq) \
         <("$bin/kavelin-bench-rle-floor" --list --client "$client" "$@" | uniq)
}

for entry in "${files[@]}"; do
  read -r kind w h f <<<"$entry"
  name="$(basename "$f" .bmp)"
  echo "$name" >&2
  case "$f" in *-100x100.bmp) continue ;; esac # its start-up is timed above
  frag="$(( w / 4 )),$(( h / 4 )),$(( 3 * w / 4 )),$(( 3 * h / 4 ))"
  k="$name|"
  # The floor reads the rows a load reads and does nothing else. A run-length
  # file's rows are found only by walking its codes, so there the floor is the
  # C program that walks every code once and decodes the rows shown; its rows
  # are checked against the loaders' list first.
  floor=("$bin/kavelin-bench-floor")
  note=""
  if [ "$kind" = rle8 ]; then
    for mode in "" --smooth "--fragment $frag"; do
      # shellcheck disable=SC2086 # the mode's words are its options
      if ! same_rows $mode "$f"; then
        echo "bench/run.sh: kavelin-bench-rle-floor ${mode:+$mode }does not decode the rows that kavelin-render reads" \
             "in $f" >&2
        exit 1
      fi
    done
    floor=("$bin/kavelin-bench-rle-floor" --time)
    note=" (run walk)"
    walk_note[$name]="$note"
  fi
  measure "${k}floor sampling$note" "$f" "$runs" 0 600 "${floor[@]}" --client "$client" "$f"
  if [ -z "$note" ]; then
    measure "${k}floor sampling x$parallel" "$f" "$runs" 0 600 "${floor[@]}" --client "$client" --parallel "$parallel" "$f"
  fi
  measure "${k}kavelin-render sampling" "$f" "$runs" 0 600 "$bin/kavelin-render" --client "$client" "$f" "$out.bmp"
  # The same picture turned a quarter right: the upright view under it read,
  # then turned (x floor: over the floor of the upright picture's reads).
  measure "${k}kavelin-render sampling --turn 90" "$f" "$runs" 0 600 "$bin/kavelin-render" --client "$client" --turn 90 "$f" "$out.bmp"
  if [ -n "$before" ]; then
    measure "${k}kavelin-render (before) sampling" "$f" "$runs" 0 600 "$before/kavelin-render" --client "$client" "$f" "$out.bmp"
  fi
  measure "${k}floor smoothing$note" "$f" "$runs" 0 600 "${floor[@]}" --client "$client" --smooth "$f"
  if [ -z "$note" ]; then
    measure "${k}floor smoothing x$parallel" "$f" "$runs" 0 600 "${floor[@]}" --client "$client" --smooth --parallel "$parallel" "$f"
  fi
  measure "${k}kavelin-render smoothing" "$f" "$runs" 0 600 "$bin/kavelin-render" --client "$client" --smooth "$f" "$out.bmp"
  if [ -n "$before" ]; then
    measure "${k}kavelin-render (before) smoothing" "$f" "$runs" 0 600 "$before/kavelin-render" --client "$client" --smooth "$f" "$out.bmp"
  fi
  measure "${k}floor fragment $frag$note" "$f" "$runs" 0 600 "${floor[@]}" --client "$client" --fragment "$frag" "$f"
  measure "${k}kavelin-render fragment $frag" "$f" "$runs" 0 600 "$bin/kavelin-render" --client "$client" --fragment "$frag" "$f" "$out.bmp"
  measure "${k}loader alone, sampling (in-process)" "$f" "$runs" 1 600 "$bin/kavelin-bench-viewer" --core --client "$client" "$f"
  measure "${k}viewer LoadTicks, sampling (in-process)" "$f" "$runs" 1 600 "$bin/kavelin-bench-viewer" --client "$client" "$f"
  measure "${k}loader alone, smoothing (in-process)" "$f" "$runs" 1 600 "$bin/kavelin-bench-viewer" --core --smooth --client "$client" "$f"
  measure "${k}viewer LoadTicks, smoothing (in-process)" "$f" "$runs" 1 600 "$bin/kavelin-bench-viewer" --smooth --client "$client" "$f"
  case "$f" in *-sparse.bmp) continue ;; esac # the peers would read 5 GiB of zeros
  [ "$peers" = 1 ] || continue
  if [ -n "$magick" ]; then
    measure "${k}peer convert -sample" "$f" "$peer_runs" 0 "$peer_timeout" "$magick" "$f" -sample "${client}" "$out.bmp"
    measure "${k}peer convert -resize" "$f" "$peer_runs" 0 "$peer_timeout" "$magick" "$f" -resize "${client}" "$out.bmp"
  fi
  if have gm; then
    measure "${k}peer gm convert -sample" "$f" "$peer_runs" 0 "$peer_timeout" gm convert "$f" -sample "${client}" "$out.bmp"
  fi
  if have vipsthumbnail; then
    measure "${k}peer vipsthumbnail" "$f" "$peer_runs" 0 "$peer_timeout" vipsthumbnail "$f" -s "$client" -o "$out.png"
  fi
  if [ -n "$pil_python" ]; then
    measure "${k}peer Pillow thumbnail" "$f" "$peer_runs" 0 "$peer_timeout" "$pil_python" -c '
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
im = Image.open(sys.argv[1])
im.thumbnail((int(sys.argv[2]), int(sys.argv[3])))
im.save(sys.argv[4])' "$f" "$cw" "$ch" "$out.bmp"
  fi
done

# --- the table ------------------------------------------------------------------

ratio() { # a b: a / b, or "-"
  awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }'
}

# The floor a row is compared with: same file, same mode, same reads (for a
# run-length file, the walk of its codes and the same rows decoded).
floor_of() { # key
  local file="${1%%|*}" what="${1#*|}"
  local note="${walk_note[$file]:-}"
  case "$what" in
    floor*) echo "" ;;
    *start-up*) echo "$file|floor start-up (C program)" ;;
    *smoothing*) echo "$file|floor smoothing$note" ;;
    *fragment*) echo "$file|${what/kavelin-render/floor}$note" ;;
    *) echo "$file|floor sampling$note" ;;
  esac
}

# The fastest peer's warm or cold figure on a file.
fastest_peer() { # file warm|cold
  local best="" other v
  for other in "${rows[@]}"; do
    [ "${other%%|*}" = "$1" ] || continue
    case "${other#*|}" in peer*) ;; *) continue ;; esac
    if [ "$2" = warm ]; then v="${warm[$other]}"; else v="${cold[$other]}"; fi
    [ "$v" = fail ] && continue
    if [ -z "$best" ] || awk -v a="$v" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$v"; fi
  done
  echo "$best"
}

line() { printf '%-40s %-48s %10s %10s %7s %7s %7s %7s %7s %9s %9s\n' "$@"; }

echo
echo "Client $client. Median of $runs runs (peers: $peer_runs), cold = file evicted before each run."
echo "ms: wall clock of the whole process, or the program's own figure for rows marked (in-process), which are"
echo "compared with the floor's own figure. peak: maximum resident memory. x floor: time over the floor of the"
echo "same file and mode (the same reads, one at a time); x par: over the floor with $parallel reads in flight;"
echo "peer/this: the fastest peer's time over the row's time (how many times faster Kavelin is). For a run-length"
echo "file the floor (run walk) walks every code once and decodes the rows shown; it has no parallel figure."
echo
line file what "warm ms" "cold ms" "peak MB" "x floor" "x floor" "x par" "x par" "peer/this" "peer/this"
line "" "" "" "" "" warm cold warm cold warm cold
for key in "${rows[@]}"; do
  file="${key%%|*}"; what="${key#*|}"
  fl="$(floor_of "$key")"
  fw="-"; fc="-"; pw="-"; pc="-"; bw="-"; bc="-"
  if [ -n "$fl" ]; then
    par="$fl x$parallel"
    if [ "${inproc[$key]}" = 1 ]; then
      fw=$(ratio "${warm[$key]}" "${warm_in[$fl]:-}"); fc=$(ratio "${cold[$key]}" "${cold_in[$fl]:-}")
      pw=$(ratio "${warm[$key]}" "${warm_in[$par]:-}"); pc=$(ratio "${cold[$key]}" "${cold_in[$par]:-}")
    else
      fw=$(ratio "${warm[$key]}" "${warm[$fl]:-}"); fc=$(ratio "${cold[$key]}" "${cold[$fl]:-}")
      pw=$(ratio "${warm[$key]}" "${warm[$par]:-}"); pc=$(ratio "${cold[$key]}" "${cold[$par]:-}")
    fi
  fi
  case "$what" in
    peer*|floor*) ;;
    *) bw=$(ratio "$(fastest_peer "$file" warm)" "${warm[$key]}")
       bc=$(ratio "$(fastest_peer "$file" cold)" "${cold[$key]}") ;;
  esac
  line "$file" "$what" "${warm[$key]}" "${cold[$key]}" "${peak[$key]}" "$fw" "$fc" "$pw" "$pc" "$bw" "$bc"
done
echo
echo "The window's own cost: viewer LoadTicks over the loader alone in the same process."
for entry in "${files[@]}"; do
  name="$(basename "${entry##* }" .bmp)"
  case "$name" in *-100x100) continue ;; esac
  for mode in sampling smoothing; do
    v="$name|viewer LoadTicks, $mode (in-process)"; c="$name|loader alone, $mode (in-process)"
    printf '  %-40s %-10s warm %s  cold %s\n' "$name" "$mode" "$(ratio "${warm[$v]:-}" "${warm[$c]:-}")" \
      "$(ratio "${cold[$v]:-}" "${cold[$c]:-}")"
  done
done

# Exploring: the largest file in the window, wheel notches, moves and pointer
# moves at the fitted scale, 1/8, 1/2, 1:1 and 4x (kavelin-bench-viewer --tour). Cold drops
# the file from the page cache before every step; warm runs the tour a second
# time, over what the first has read.
largest=""; largest_bytes=0
for entry in "${files[@]}"; do
  f="${entry##* }"; b=$(stat -c %s "$f")
  if [ "$b" -gt "$largest_bytes" ]; then largest="$f"; largest_bytes=$b; fi
done
echo
echo "Exploring $(basename "$largest" .bmp) in the window, client $client: milliseconds from the request to the"
echo "repainted view, the bytes a step read, and a notch beside the floor of reading its rows; point: a pointer"
echo "move over the view to the repainted status line, and the bytes its pixel's read took (a row at most);"
echo "key/10, key/1: Shift+Right and Ctrl+Right beside the same drags; first the first notch in, after which"
echo "the overview is read, its reads beside the fitted view's."
for mode in sampling smoothing; do
  extra=(); [ "$mode" = smoothing ] && extra=(--smooth)
  for heat in cold warm; do
    echo
    echo "$mode, $heat:"
    if [ "$heat" = cold ]; then
      "$bin/kavelin-bench-viewer" --client "$client" "${extra[@]}" --tour --cold "$largest" 2>/dev/null
    else
      "$bin/kavelin-bench-viewer" --client "$client" "${extra[@]}" --tour "$largest" >/dev/null 2>&1
      "$bin/kavelin-bench-viewer" --client "$client" "${extra[@]}" --tour "$largest" 2>/dev/null
    fi
  done
done

# Launch to the picture on screen: the window started on the 24-bit
# 20000 x 15000 file, fitted into a picture area of 336 x 265 (the window's
# designed size), beside a bare Xlib program that reads the same rows and puts
# the same picture on screen (kavelin-bench-paint-floor, its reads checked
# against the loaders' list first). kavelin-bench-paint times each from its
# start to the moment its window shows kavelin-render's picture of the file,
# pixel for pixel, warm, under the display's window manager; the window also
# prints its own steps (KAVELIN_START_STEPS). Settings and the single-instance
# socket are in folders of the benchmark's own.
launch_file="$dir/kavelin-bench-24bit-20000x15000.bmp"
launch_client=336x265
echo
if [ "$paint" = 0 ]; then
  echo "Launch to the picture on screen: left out (no X display in DISPLAY, or no Xlib in the build)."
elif [ ! -f "$launch_file" ]; then
  echo "Launch to the picture on screen: left out ($(basename "$launch_file") is not among --sizes)."
elif ! cmp -s <("$bin/kavelin-bench-floor" --list --client "$launch_client" "$launch_file") \
              <("$bin/kavelin-bench-paint-floor" --list --client "$launch_client" "$launch_file"); then
  echo "bench/run.sh: kavelin-bench-paint-floor does not read the rows that the window reads in $launch_file" >&2
  exit 1
else
  "$bin/kavelin-render" --client "$launch_client" "$launch_file" "$out.launch.bmp"
  mkdir -p -m 700 "$out.launch-runtime" "$out.launch-config"
  cat "$launch_file" >/dev/null # warm
  launch_runs=$(( runs * 4 ))
  echo "Launch to the picture on screen: $(basename "$launch_file" .bmp), picture area $launch_client, DISPLAY"
  echo "$DISPLAY, warm; milliseconds from the start to the picture on screen, median (least) of $launch_runs starts;"
  echo "the window's steps in milliseconds since its start, medians."
  launch() { # label command...
    local label="$1"; shift
    XDG_RUNTIME_DIR="$out.launch-runtime" XDG_CONFIG_HOME="$out.launch-config" \
      "$bin/kavelin-bench-paint" --steps "$launch_runs" "$out.launch.bmp" "$launch_client" "$@" >"$out.launch.txt"
    launch_ms=$(sed -n 's/^ms \([0-9.]*\) least.*/\1/p' "$out.launch.txt")
    local least steps
    least=$(sed -n 's/^ms [0-9.]* least \([0-9.]*\)/\1/p' "$out.launch.txt")
    steps=$(sed -n 's/^steps //p' "$out.launch.txt")
    printf '  %-28s %8s ms (%s)%s\n' "$label" "$launch_ms" "$least" \
      "${launch_floor:+  x floor $(ratio "$launch_ms" "$launch_floor")}"
    [ -z "$steps" ] || printf '  %-28s %s\n' "" "steps: $steps"
  }
  launch_floor=""
  launch "floor (bare Xlib)" "$bin/kavelin-bench-paint-floor" --client "$launch_client" "$launch_file"
  launch_floor=$launch_ms
  launch "kavelin" "$bin/kavelin" "$launch_file"
  if [ -n "$before" ] && [ -x "$before/kavelin" ]; then
    launch "kavelin (before)" "$before/kavelin" "$launch_file"
  fi
fi
