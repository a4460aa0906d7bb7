#!/usr/bin/env bash
# Times our effects beside the closest operations of the common image tools
# (libvips, ImageMagick, GraphicsMagick, GEGL, OpenCV) on the same picture size
# and machine, and prints the figures side by side. Run by hand, not in CI:
#   bench/compare.sh [size]
#
# Each plug-in's comparisons live in bench/compare.d/<plug-in>.sh, sourced in
# name order after the set-up below; a snippet times the tools with `best`
# and prints its rows with `row`, reading our figures with `our`/`our_named`.
#
# The tools run as commands, so each figure of theirs is the best of a few
# runs minus the best of a plain copy through the same tool (reading and
# writing the picture); ours are timed in process through the host.
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-4096}
runs=${RUNS:-5}

need=()
command -v vips >/dev/null || need+=(libvips-tools)
[ -x /usr/bin/convert ] || need+=(imagemagick)
command -v gm >/dev/null || need+=(graphicsmagick)
command -v gegl >/dev/null || need+=(gegl)
python3 -c 'import cv2' 2>/dev/null || need+=(python3-opencv)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
fi
convert=/usr/bin/convert

cmake -S . -B build-release -G Ninja >/dev/null
cmake --build build-release -j "$(nproc)" --target kx_bench >/dev/null

work=$(mktemp -d /dev/shm/kx-compare.XXXXXX)  # memory, so that no disk is timed
trap 'rm -rf "$work"' EXIT

# Best wall time of $runs runs of a command, in milliseconds.
best() {
  local best_ms=
  for _ in $(seq "$runs"); do
    local t0 t1 ms
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_ms"
}

row() { printf '%-56s %10s\n' "$1" "$2"; }

# The same kind of picture as ours: noise over gradients, 8-bit RGB, in the
# formats the tools read fastest.
vips gaussnoise "$work/n.v" "$size" "$size" --mean 128 --sigma 60
vips cast "$work/n.v" "$work/g.v" uchar
vips bandjoin "$work/g.v $work/g.v $work/g.v" "$work/rgb.v"
vips copy "$work/rgb.v" "$work/rgb.ppm"
vips copy "$work/rgb.v" "$work/rgb.png"

vips_copy=$(best vips copy "$work/rgb.v" "$work/o.v")
im_copy=$(best "$convert" "$work/rgb.ppm" "$work/o.ppm")
gm_copy=$(best gm convert "$work/rgb.ppm" "$work/o.ppm")

# Ours: every benchmark at this size, median of the runs, in milliseconds.
ours=$(build-release/bench/kx_bench --benchmark_filter="/$size\$|/$size/|size:$size/|Picture/" \
  --benchmark_min_time=0.3 --benchmark_repetitions="$(( runs > 1 ? runs : 2 ))" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '/real_time_median/ {gsub(/"/, "", $1); print $1, $3}')
our() { echo "$ours" | awk -v n="$1/$size/real_time_median" '$1 == n { printf "%.1f", $2 }'; }
# A benchmark whose name does not end in the size: its full name.
our_named() { echo "$ours" | awk -v n="$1/real_time_median" '$1 == n { printf "%.1f", $2 }'; }

printf '\n%dx%d pixels, %d threads available (ours: median of %d runs; tools: best of as many, minus their plain copy)\n\n' \
  "$size" "$size" "$(nproc)" "$runs"
row "operation" "ms"
row "ours: memory copy of the picture (baseline)" "$(our MemoryCopy)"
row "ours: new picture plus the copy (baseline)" "$(our NewPictureCopy)"

for snippet in bench/compare.d/KxDistortEffects.sh bench/compare.d/KxEffects5.sh; do
  echo
  # shellcheck source=/dev/null
  . "$snippet"
done

printf '\n(plain copies through the tools: vips %s ms, convert %s ms, gm %s ms)\n' "$vips_copy" "$im_copy" "$gm_copy"
