#!/usr/bin/env bash
# Times our effects beside the closest operations of the common image tools
# (libvips, ImageMagick) on the same picture size and machine, and prints the
# figures side by side. Run by hand, not in CI:  bench/compare.sh [size]
#
# The tools run as commands, so each figure of theirs is the best of a few
# runs minus the best of a plain copy through the same tool (reading and
# writing the picture); ours are timed in process through the host.
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-4096}
runs=${RUNS:-5}

if ! command -v vips >/dev/null || ! [ -x /usr/bin/convert ]; then
  apt-get install -y libvips-tools imagemagick >/dev/null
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

# The same kind of picture as ours: noise over gradients, 8-bit RGB.
vips gaussnoise "$work/n.v" "$size" "$size" --mean 128 --sigma 60
vips cast "$work/n.v" "$work/g.v" uchar
vips bandjoin "$work/g.v $work/g.v $work/g.v" "$work/rgb.v"
vips copy "$work/rgb.v" "$work/rgb.ppm"

# The wave's displacement map (amplitude 9, a period of 128 pixels), built
# before timing: x + sin(y)*9, y + cos(x)*9 with the angle in degrees.
vips xyz "$work/xy.v" "$size" "$size"
vips extract_band "$work/xy.v" "$work/x.v" 0
vips extract_band "$work/xy.v" "$work/y.v" 1
vips linear "$work/y.v" "$work/ya.v" 2.8125 0
vips math "$work/ya.v" "$work/ys.v" sin
vips linear "$work/ys.v" "$work/dx.v" 9 0
vips add "$work/x.v" "$work/dx.v" "$work/mx.v"
vips linear "$work/x.v" "$work/xa.v" 2.8125 0
vips math "$work/xa.v" "$work/xc.v" cos
vips linear "$work/xc.v" "$work/dy.v" 9 0
vips add "$work/y.v" "$work/dy.v" "$work/my.v"
vips bandjoin "$work/mx.v $work/my.v" "$work/map.v"

block=8
small=$(( size / block ))
vips_copy=$(best vips copy "$work/rgb.v" "$work/o.v")
vips_mapim=$(best vips mapim "$work/rgb.v" "$work/o.v" "$work/map.v" --interpolate nearest)
vips_sub=$(best sh -c "vips subsample '$work/rgb.v' '$work/s.v' $block $block && vips zoom '$work/s.v' '$work/o.v' $block $block")
im_copy=$(best "$convert" "$work/rgb.ppm" "$work/o.ppm")
im_sample=$(best "$convert" "$work/rgb.ppm" -sample "${small}x${small}!" -sample "${size}x${size}!" "$work/o.ppm")
im_wave=$(best "$convert" "$work/rgb.ppm" -wave 9x128 "$work/o.ppm")
# The shape distortion's quadrilateral (bench/kxpolyd_bench.cpp): the source's
# corners onto (5%, 0), (95%, 10%), (100%, 100%) and (0, 90%) of the size.
corners=$(awk -v s="$size" 'BEGIN { m = s - 1
  printf "0,0 %g,0  %d,0 %g,%g  %d,%d %d,%d  0,%d 0,%g", 0.05 * s, m, 0.95 * s, 0.1 * s, m, m, s, s, m, 0.9 * s }')
im_bilinear=$(best "$convert" "$work/rgb.ppm" -virtual-pixel black -distort BilinearForward "$corners" "$work/o.ppm")
vips_rank_min=$(best vips rank "$work/rgb.v" "$work/o.v" 3 3 0)
vips_rank_max=$(best vips rank "$work/rgb.v" "$work/o.v" 3 3 8)
vips_rank_median=$(best vips rank "$work/rgb.v" "$work/o.v" 3 3 4)
im_minimum=$(best "$convert" "$work/rgb.ppm" -statistic Minimum 3x3 "$work/o.ppm")
im_maximum=$(best "$convert" "$work/rgb.ppm" -statistic Maximum 3x3 "$work/o.ppm")
im_median=$(best "$convert" "$work/rgb.ppm" -statistic Median 3x3 "$work/o.ppm")
im_paint=$(best "$convert" "$work/rgb.ppm" -paint 5 "$work/o.ppm")

# The NTSC clamp of red, green and blue to 16..235: libvips has no clamp, so a
# lookup table; ImageMagick evaluates max and min on the colour channels.
python3 - "$work/lut.pgm" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"P5 256 1 255\n" + bytes(min(max(v, 16), 235) for v in range(256)))
PY
vips_clamp=$(best vips maplut "$work/rgb.v" "$work/o.v" "$work/lut.pgm")
im_clamp=$(best "$convert" "$work/rgb.ppm" -channel RGB -evaluate max 4112 -evaluate min 60395 "$work/o.ppm")

# Raw bitmap conversion: splitting the colour channels off an RGBA image and
# joining them with an alpha plane, the nearest operations of the tools.
vips bandjoin "$work/rgb.v $work/g.v" "$work/rgba.v"
vips rawsave "$work/rgba.v" "$work/rgba.raw"
vips rawsave "$work/rgb.v" "$work/rgb.raw"
vips rawsave "$work/g.v" "$work/a.raw"
vips_extract=$(best vips extract_band "$work/rgba.v" "$work/o.v" 0 --n 3)
vips_join=$(best vips bandjoin "$work/rgb.v $work/g.v" "$work/o.v")
im_alpha_off=$(best "$convert" -size "${size}x${size}" -depth 8 "rgba:$work/rgba.raw" -alpha off "rgb:$work/o.raw")
im_copy_opacity=$(best "$convert" -size "${size}x${size}" -depth 8 "rgb:$work/rgb.raw" "gray:$work/a.raw" \
  -alpha off -compose CopyOpacity -composite "rgba:$work/o.raw")

ours=$(build-release/bench/kx_bench --benchmark_filter="/$size\$|/$size/|size:$size/|Picture/" \
  --benchmark_min_time=0.3 --benchmark_repetitions="$(( runs > 1 ? runs : 2 ))" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '/real_time_median/ {gsub(/"/, "", $1); print $1, $3}')
our() { echo "$ours" | awk -v n="$1/$size/real_time_median" '$1 == n { printf "%.1f", $2 }'; }
# A benchmark whose name does not end in the size: its full name.
our_named() { echo "$ours" | awk -v n="$1/real_time_median" '$1 == n { printf "%.1f", $2 }'; }

printf '\n%dx%d pixels, %d threads available (ours: median of %d runs; tools: best of as many, minus their plain copy)\n\n' \
  "$size" "$size" "$(nproc)" "$runs"
printf '%-52s %10s\n' "operation" "ms"
printf '%-52s %10s\n' "ours: memory copy of the picture (baseline)" "$(our MemoryCopy)"
printf '%-52s %10s\n' "ours: new picture plus the copy (baseline)" "$(our NewPictureCopy)"
printf '%-52s %10s\n' "ours: Wave (amplitude 9)" "$(our Wave)"
printf '%-52s %10s\n' "vips mapim, nearest (precomputed map)" "$(( vips_mapim - vips_copy ))"
printf '%-52s %10s\n' "convert -wave 9x128 (vertical wave only)" "$(( im_wave - im_copy ))"
printf '%-52s %10s\n' "ours: Pixelate (blocks of $block)" "$(our Pixelate)"
printf '%-52s %10s\n' "convert -sample down and up by $block" "$(( im_sample - im_copy ))"
printf '%-52s %10s\n' "vips subsample + zoom by $block" "$(( vips_sub - vips_copy ))"
printf '%-52s %10s\n' "ours: ShapeDistort (into a quadrilateral)" "$(our ShapeDistort)"
printf '%-52s %10s\n' "convert -distort BilinearForward, same corners" "$(( im_bilinear - im_copy ))"
printf '%-52s %10s\n' "ours: RankOrderFilter MIN (3 x 3)" "$(our RankMin)"
printf '%-52s %10s\n' "vips rank 3 3 0" "$(( vips_rank_min - vips_copy ))"
printf '%-52s %10s\n' "convert -statistic Minimum 3x3" "$(( im_minimum - im_copy ))"
printf '%-52s %10s\n' "ours: RankOrderFilter MAX (3 x 3)" "$(our RankMax)"
printf '%-52s %10s\n' "vips rank 3 3 8" "$(( vips_rank_max - vips_copy ))"
printf '%-52s %10s\n' "convert -statistic Maximum 3x3" "$(( im_maximum - im_copy ))"
printf '%-52s %10s\n' "ours: RankOrderFilter MEDIAN (rank 5 of 9)" "$(our RankMedian)"
printf '%-52s %10s\n' "vips rank 3 3 4" "$(( vips_rank_median - vips_copy ))"
printf '%-52s %10s\n' "convert -statistic Median 3x3" "$(( im_median - im_copy ))"
printf '%-52s %10s\n' "ours: OilPaintFilter (brush 5, smoothness 255)" "$(our OilPaint)"
printf '%-52s %10s\n' "convert -paint 5" "$(( im_paint - im_copy ))"
printf '%-52s %10s\n' "ours: RedEyeReduction (black mask)" "$(our RedEye)"
printf '%-52s %10s\n' "ours: NTSCColorFilter in place" "$(our_named "BM_NTSCApply/size:$size/masked:0/inPlace:1")"
printf '%-52s %10s\n' "ours: NTSCColorFilter into a new picture" "$(our_named "BM_NTSCApply/size:$size/masked:0/inPlace:0")"
printf '%-52s %10s\n' "vips maplut with the clamp table" "$(( vips_clamp - vips_copy ))"
printf '%-52s %10s\n' "convert -evaluate max 16 / min 235 on RGB" "$(( im_clamp - im_copy ))"
if [ "$size" = 4096 ]; then
  printf '%-52s %10s\n' "ours: FromPicture, opaque / with a mask" \
    "$(our_named BM_FromPicture/0) / $(our_named BM_FromPicture/1)"
  printf '%-52s %10s\n' "ours: ToPicture, RGB / RGBA to mask / to alpha" \
    "$(our_named BM_ToPicture/3/0) / $(our_named BM_ToPicture/5/0) / $(our_named BM_ToPicture/5/1)"
fi
printf '%-52s %10s\n' "vips extract_band RGBA -> RGB" "$(( vips_extract - vips_copy ))"
printf '%-52s %10s\n' "vips bandjoin RGB + A -> RGBA" "$(( vips_join - vips_copy ))"
printf '%-52s %10s\n' "convert RGBA -> RGB (alpha off, raw files)" "$im_alpha_off"
printf '%-52s %10s\n' "convert RGB + A -> RGBA (copy opacity, raw files)" "$im_copy_opacity"
printf '\n(plain copies through the tools: vips %s ms, convert %s ms)\n' "$vips_copy" "$im_copy"
