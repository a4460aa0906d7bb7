#!/usr/bin/env bash
# NTSCColorFilter beside the closest operation of libvips and ImageMagick on
# the same machine: a clamp of red, green and blue to 16..235 over a 4096 x
# 4096 picture. The tools' figures are their command time minus the time of
# the same command doing a plain copy (load and store are theirs, not the
# clamp's), the best of five runs each.
# Usage: bench/compare_ntsc.sh [build dir]   (needs vips and convert)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d /dev/shm/kx-ntsc.XXXXXX)
trap 'rm -rf "$work"' EXIT
n=4096

best_ms() {  # best wall time of five runs of "$@", in milliseconds
  local best=
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# Source picture and the clamp table (a 256 x 1 grey PGM: v -> clamp(v)).
convert -size ${n}x${n} plasma:fractal -depth 8 "$work/in.ppm"
vips copy "$work/in.ppm" "$work/in.v"
convert "$work/in.ppm" "$work/in.mpc"
python3 - "$work/lut.pgm" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"P5 256 1 255\n" + bytes(min(max(v, 16), 235) for v in range(256)))
PY

echo "== kx_bench (through the host and the image-filter runner)"
"$build/bench/kx_bench" --benchmark_filter="CopyBaseline/4096|NTSCApply/size:4096" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median" || true

vcopy=$(best_ms vips copy "$work/in.v" "$work/out.v")
vlut=$(best_ms vips maplut "$work/in.v" "$work/out.v" "$work/lut.pgm")
icopy=$(best_ms convert "$work/in.mpc" "$work/out.mpc")
iclamp=$(best_ms convert "$work/in.mpc" -channel RGB -evaluate max 4112 -evaluate min 60395 "$work/out.mpc")
echo "== libvips $(vips --version | cut -d' ' -f1): maplut with the clamp table"
echo "   copy ${vcopy} ms, clamp ${vlut} ms, clamp alone ~$((vlut - vcopy)) ms"
echo "== ImageMagick: -evaluate max 16 -evaluate min 235 on RGB"
echo "   copy ${icopy} ms, clamp ${iclamp} ms, clamp alone ~$((iclamp - icopy)) ms"
