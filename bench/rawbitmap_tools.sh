#!/usr/bin/env bash
# The nearest operations of the common image tools to the raw bitmap
# converter, at 4096 x 4096, for comparison with kx_bench's BM_FromPicture and
# BM_ToPicture on the same machine: splitting RGB off an RGBA image and
# joining RGB with an alpha plane. Files live in /dev/shm so that the disk
# is not what is measured. Best wall time of five runs, in milliseconds.
# Needs: apt-get install -y libvips-tools imagemagick
set -euo pipefail
size=4096
dir=$(mktemp -d /dev/shm/kxraw.XXXXXX)
trap 'rm -rf "$dir"' EXIT
im=/usr/bin/convert-im6.q16
[ -x "$im" ] || im=$(command -v convert)

best() {
  local best_ms=
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_ms"
}

# Sample images: noise RGBA, its RGB part and an alpha plane, in each tool's
# own uncompressed form.
vips black "$dir/z.v" $size $size --bands 4
vips gaussnoise "$dir/n.v" $size $size
vips bandjoin "$dir/n.v $dir/n.v $dir/n.v $dir/n.v" "$dir/f.v"
vips cast "$dir/f.v" "$dir/rgba.v" uchar
vips extract_band "$dir/rgba.v" "$dir/rgb.v" 0 --n 3
vips extract_band "$dir/rgba.v" "$dir/a.v" 3
vips rawsave "$dir/rgba.v" "$dir/rgba.raw"
vips rawsave "$dir/rgb.v" "$dir/rgb.raw"
vips rawsave "$dir/a.v" "$dir/a.raw"

printf '%-44s %8s\n' operation ms
printf '%-44s %8s\n' "vips extract_band RGBA -> RGB" "$(best vips extract_band "$dir/rgba.v" "$dir/o1.v" 0 --n 3)"
printf '%-44s %8s\n' "vips bandjoin RGB + A -> RGBA" "$(best vips bandjoin "$dir/rgb.v $dir/a.v" "$dir/o2.v")"
printf '%-44s %8s\n' "vips unpremultiply RGBA" "$(best vips unpremultiply "$dir/rgba.v" "$dir/o3.v" --format uchar)"
printf '%-44s %8s\n' "convert RGBA -> RGB (alpha off)" \
  "$(best "$im" -size ${size}x${size} -depth 8 "rgba:$dir/rgba.raw" -alpha off "rgb:$dir/o4.raw")"
printf '%-44s %8s\n' "convert RGB + A -> RGBA (copy opacity)" \
  "$(best "$im" -size ${size}x${size} -depth 8 "rgb:$dir/rgb.raw" "gray:$dir/a.raw" -alpha off -compose CopyOpacity -composite "rgba:$dir/o5.raw")"
