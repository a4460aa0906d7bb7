# Image comparison: a difference picture and the count of differing positions.
# The second picture has other noise in one band, so nearly every position
# differs. libvips has no one operation for it: a per-band test, the bands
# joined, the mean (the count's share); with a tolerance of 20, the sum of
# squared differences against 21² (its band mean against 147). ImageMagick's
# compare counts and draws the difference picture in one go, its fuzz about
# 20 of 255.
vips gaussnoise "$work/n2.v" "$size" "$size" --mean 128 --sigma 60
vips cast "$work/n2.v" "$work/g2.v" uchar
vips bandjoin "$work/g.v $work/g.v $work/g2.v" "$work/rgb2.v"
vips copy "$work/rgb2.v" "$work/rgb2.ppm"

vips_cmp=$(best sh -c "vips relational '$work/rgb.v' '$work/rgb2.v' '$work/ne.v' noteq &&
  vips bandbool '$work/ne.v' '$work/any.v' or && vips avg '$work/any.v'")
vips_cmp_fuzz=$(best sh -c "vips subtract '$work/rgb.v' '$work/rgb2.v' '$work/d.v' &&
  vips multiply '$work/d.v' '$work/d.v' '$work/sq.v' && vips bandmean '$work/sq.v' '$work/m.v' &&
  vips relational_const '$work/m.v' '$work/far.v' moreeq 147 && vips avg '$work/far.v'")
im_cmp=$(best /usr/bin/compare -metric AE "$work/rgb.ppm" "$work/rgb2.ppm" "$work/o.ppm")
im_cmp_fuzz=$(best /usr/bin/compare -metric AE -fuzz 7.84% "$work/rgb.ppm" "$work/rgb2.ppm" "$work/o.ppm")

row "ours: ImageComparer.Compare, picture and count" "$(our_named "BM_ComparePicture/size:$size/pictures:1/tolerance:0/masked:0")"
row "vips relational noteq + bandbool or + avg" "$(( vips_cmp - vips_copy ))"
row "compare -metric AE" "$(( im_cmp - im_copy ))"
row "ours: the same, tolerance 20" "$(our_named "BM_ComparePicture/size:$size/pictures:1/tolerance:20/masked:0")"
row "vips subtract, multiply, bandmean, moreeq 147, avg" "$(( vips_cmp_fuzz - vips_copy ))"
row "compare -metric AE -fuzz 7.84%" "$(( im_cmp_fuzz - im_copy ))"
row "ours: ImageComparer.Compare as Boolean, equal pictures" "$(our_named "BM_CompareBoolean/size:$size/pictures:0")"
row "ours: the same, first row differs" "$(our_named "BM_CompareBoolean/size:$size/pictures:2")"
