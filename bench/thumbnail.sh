#!/usr/bin/env bash
# Times thumbnails of a large BMP file made the way a file manager makes them:
# each thumbnailer through the Exec line of its own .thumbnailer entry, with
# %s, %u, %i and %o filled in. Kavelin's entry (resources/kavelin.thumbnailer,
# running this build's kavelin-render) beside the entries Debian ships for
# BMP files (gdk-pixbuf-thumbnailer), cold (file evicted) and warm, with the
# peak memory of each run. See bench/README.md.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/bin"

dir="${TMPDIR:-/tmp}/kavelin-bench"
picture="24:40000x30000"
file=""
sizes="128,256,512,1024"
peer_sizes="256"
runs=5
peer_runs=1
peer_timeout=600
install_peers=0
keep=0
out_dir=/dev/shm
[ -d "$out_dir" ] && [ -w "$out_dir" ] || out_dir="${TMPDIR:-/tmp}"

usage() {
  cat <<'EOF'
Usage: bench/thumbnail.sh [options]

  --file FILE        the BMP file to make thumbnails of (default: a generated one, below)
  --picture BITS:WxH the picture to generate when no --file is given (default 24:40000x30000,
                     the 3.6 GB file of bench/run.sh, shared with it in --dir)
  --dir DIR          folder of the generated file (default $TMPDIR/kavelin-bench)
  --sizes LIST       thumbnail sizes of Kavelin's thumbnailer, separated by commas
                     (default 128,256,512,1024)
  --peer-sizes LIST  thumbnail sizes of the peers (default 256: they take minutes on big files)
  --runs N           runs of Kavelin's thumbnailer, cold and warm; the median is shown (default 5)
  --peer-runs N      runs of each peer, cold and warm (default 1)
  --peer-timeout S   seconds after which a peer run is stopped and counts as failed (default 600)
  --install-peers    install Debian's gdk-pixbuf-thumbnailer (libgdk-pixbuf2.0-bin) with apt-get
  --keep             keep the generated file (default: delete it at the end)
  --help             show this text
EOF
}

while [ $# -gt 0 ]; do
  case "$1" in
    --file) file="$2"; shift 2 ;;
    --picture) picture="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --peer-sizes) peer_sizes="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --peer-runs) peer_runs="$2"; shift 2 ;;
    --peer-timeout) peer_timeout="$2"; shift 2 ;;
    --install-peers) install_peers=1; shift ;;
    --keep) keep=1; shift ;;
    --help) usage; exit 0 ;;
    *) echo "bench/thumbnail.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

if [ "$install_peers" = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "bench/thumbnail.sh: --install-peers needs root (apt-get)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libgdk-pixbuf2.0-bin >/dev/null
fi

if [ ! -f "$root/build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$root/build" --target kavelin-render kavelin-make-bmp >/dev/null

# --- the file -------------------------------------------------------------------

generated=""
if [ -z "$file" ]; then
  bits="${picture%%:*}"; wh="${picture#*:}"; w="${wh%x*}"; h="${wh#*x}"
  bytes=$(( 54 + (bits == 8 ? 1024 : 0) + (bits == 1 ? 8 : 0) + ((w * bits + 31) / 32 * 4) * h ))
  mkdir -p "$dir"
  file="$dir/kavelin-bench-${bits}bit-${w}x${h}.bmp"
  if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" != "$bytes" ]; then
    free=$(( $(df -Pk "$dir" | awk 'NR == 2 { print $4 }') * 1024 ))
    if [ $(( bytes + 10 * 1024 * 1024 * 1024 )) -gt "$free" ]; then
      echo "bench/thumbnail.sh: $file needs $(( bytes >> 20 )) MiB and 10 GiB must stay free in $dir" >&2
      exit 1
    fi
    echo "generating $file" >&2
    "$bin/kavelin-make-bmp" --bits "$bits" "$w" "$h" "$file"
    generated="$file"
  fi
fi
[ -f "$file" ] || { echo "bench/thumbnail.sh: no file $file" >&2; exit 1; }
file="$(cd "$(dirname "$file")" && pwd)/$(basename "$file")"

out="$out_dir/kavelin-thumbnail-$$"
cleanup() {
  rm -f "$out".*
  if [ "$keep" = 0 ] && [ -n "$generated" ]; then rm -f "$generated"; fi
}
trap cleanup EXIT

# --- measuring ------------------------------------------------------------------

# The file's URI: every byte but letters, digits, "/" and "-._~" escaped.
uri="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1].encode(), safe="/-._~"))' "$file")"

evict() {
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$1"
}

# The command of an entry's Exec line for one size: fields split at blanks,
# %s %u %i %o %% filled in, as file managers do. Sets command=( ... ).
entry_command() { # entry-file size
  local exec_line field arg i
  exec_line="$(sed -n 's/^Exec=//p' "$1" | head -n 1)"
  command=()
  for field in $exec_line; do
    arg=""
    for (( i = 0; i < ${#field}; ++i )); do
      if [ "${field:i:1}" = % ] && (( i + 1 < ${#field} )); then
        case "${field:i+1:1}" in
          s) arg+="$2" ;;
          u) arg+="$uri" ;;
          i) arg+="$file" ;;
          o) arg+="$out.png" ;;
          %) arg+=% ;;
        esac
        i=$(( i + 1 ))
      else
        arg+="${field:i:1}"
      fi
    done
    command+=("$arg")
  done
}

# One run: sets run_ms (wall clock), run_kb (peak resident memory) and
# run_note (why it failed, if it did).
run_once() { # timeout-seconds command...
  local limit="$1" start end status; shift
  rm -f "$out.png"
  start=$(date +%s%N)
  status=0
  timeout "$limit" /usr/bin/time -f %M -o "$out.mem" "$@" >/dev/null 2>"$out.err" || status=$?
  end=$(date +%s%N)
  run_ms=$(awk -v n=$(( end - start )) 'BEGIN { printf "%.1f", n / 1e6 }')
  run_kb=$(tail -n 1 "$out.mem" 2>/dev/null | grep -E '^[0-9]+$' || echo 0)
  run_note=""
  if [ "$status" = 124 ]; then
    run_note="stopped after $limit s"
  elif [ "$status" = 137 ] || grep -q -i "memory" "$out.err"; then
    run_note="out of memory ($(head -c 200 "$out.err" | tr '\n' ' '))"
  elif [ "$status" != 0 ]; then
    run_note="exit $status: $(head -c 200 "$out.err" | tr '\n' ' ')"
  elif [ ! -s "$out.png" ]; then
    run_note="no thumbnail written"
  fi
  [ -z "$run_note" ]
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

line() { printf '%-36s %5s %10s %10s %8s  %s\n' "$@"; }
results=()

# Cold runs first (the file evicted before each), then warm runs.
measure() { # name entry size count timeout
  local name="$1" entry="$2" size="$3" count="$4" limit="$5" c=() w=() kb=0 i note="" dims=""
  entry_command "$entry" "$size"
  for (( i = 0; i < 2 * count; ++i )); do
    (( i < count )) && evict "$file"
    if ! run_once "$limit" "${command[@]}"; then note="$run_note"; break; fi
    if (( i < count )); then c+=("$run_ms"); else w+=("$run_ms"); fi
    (( run_kb > kb )) && kb=$run_kb
  done
  if [ -n "$note" ]; then
    results+=("$(line "$name" "$size" fail fail - "$note")")
  else
    dims="$(file -b "$out.png" | grep -o -E '[0-9]+ x [0-9]+' || true)"
    results+=("$(line "$name" "$size" "$(median "${w[@]}")" "$(median "${c[@]}")" $(( kb / 1024 )) "$dims")")
  fi
  echo "  ${results[-1]}" >&2
}

# Kavelin's entry runs this build's kavelin-render: it comes first on the PATH.
export PATH="$bin:$PATH"
echo "$(basename "$file"), $(( $(stat -c %s "$file") / 1000000 )) MB" >&2
for size in ${sizes//,/ }; do
  measure "kavelin.thumbnailer" "$root/resources/kavelin.thumbnailer" "$size" "$runs" 600
done
for entry in /usr/share/thumbnailers/*.thumbnailer; do
  [ -f "$entry" ] && grep -q -E '^MimeType=.*image/(x-)?bmp;' "$entry" || continue
  case "$entry" in */kavelin.thumbnailer) continue ;; esac
  for size in ${peer_sizes//,/ }; do
    measure "$(basename "$entry")" "$entry" "$size" "$peer_runs" "$peer_timeout"
  done
done

echo
echo "Thumbnails of $file ($(( $(stat -c %s "$file") / 1000000 )) MB), each made through the Exec line of"
echo "its thumbnailer entry. Median of $runs runs for Kavelin, $peer_runs for peers; cold = file evicted"
echo "(POSIX_FADV_DONTNEED) before each run. ms: wall clock of the whole process; peak: resident memory."
echo
line thumbnailer size "warm ms" "cold ms" "peak MB" "thumbnail"
printf '%s\n' "${results[@]}"
