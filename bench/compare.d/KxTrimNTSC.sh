# The NTSC clamp of red, green and blue to 16..235: libvips has no clamp, so a
# lookup table; ImageMagick evaluates max and min on the colour channels.
python3 - "$work/lut.pgm" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"P5 256 1 255\n" + bytes(min(max(v, 16), 235) for v in range(256)))
PY
vips_clamp=$(best vips maplut "$work/rgb.v" "$work/o.v" "$work/lut.pgm")
im_clamp=$(best "$convert" "$work/rgb.ppm" -channel RGB -evaluate max 4112 -evaluate min 60395 "$work/o.ppm")

row "ours: NTSCColorFilter in place" "$(our_named "BM_NTSCApply/size:$size/masked:0/inPlace:1")"
row "ours: NTSCColorFilter into a new picture" "$(our_named "BM_NTSCApply/size:$size/masked:0/inPlace:0")"
row "vips maplut with the clamp table" "$(( vips_clamp - vips_copy ))"
row "convert -evaluate max 16 / min 235 on RGB" "$(( im_clamp - im_copy ))"
