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

if [ "$size" = 4096 ]; then
  row "ours: FromPicture, opaque / with a mask" \
    "$(our_named BM_FromPicture/0) / $(our_named BM_FromPicture/1)"
  row "ours: ToPicture, RGB / RGBA to mask / to alpha" \
    "$(our_named BM_ToPicture/3/0) / $(our_named BM_ToPicture/5/0) / $(our_named BM_ToPicture/5/1)"
fi
row "vips extract_band RGBA -> RGB" "$(( vips_extract - vips_copy ))"
row "vips bandjoin RGB + A -> RGBA" "$(( vips_join - vips_copy ))"
row "convert RGBA -> RGB (alpha off, raw files)" "$im_alpha_off"
row "convert RGB + A -> RGBA (copy opacity, raw files)" "$im_copy_opacity"
