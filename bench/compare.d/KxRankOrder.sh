# Rank-order, oil-paint and red-eye filters.
vips_rank_min=$(best vips rank "$work/rgb.v" "$work/o.v" 3 3 0)
vips_rank_max=$(best vips rank "$work/rgb.v" "$work/o.v" 3 3 8)
vips_rank_median=$(best vips rank "$work/rgb.v" "$work/o.v" 3 3 4)
im_minimum=$(best "$convert" "$work/rgb.ppm" -statistic Minimum 3x3 "$work/o.ppm")
im_maximum=$(best "$convert" "$work/rgb.ppm" -statistic Maximum 3x3 "$work/o.ppm")
im_median=$(best "$convert" "$work/rgb.ppm" -statistic Median 3x3 "$work/o.ppm")
im_paint=$(best "$convert" "$work/rgb.ppm" -paint 5 "$work/o.ppm")

row "ours: RankOrderFilter MIN (3 x 3)" "$(our RankMin)"
row "vips rank 3 3 0" "$(( vips_rank_min - vips_copy ))"
row "convert -statistic Minimum 3x3" "$(( im_minimum - im_copy ))"
row "ours: RankOrderFilter MAX (3 x 3)" "$(our RankMax)"
row "vips rank 3 3 8" "$(( vips_rank_max - vips_copy ))"
row "convert -statistic Maximum 3x3" "$(( im_maximum - im_copy ))"
row "ours: RankOrderFilter MEDIAN (rank 5 of 9)" "$(our RankMedian)"
row "vips rank 3 3 4" "$(( vips_rank_median - vips_copy ))"
row "convert -statistic Median 3x3" "$(( im_median - im_copy ))"
row "ours: OilPaintFilter (brush 5, smoothness 255)" "$(our OilPaint)"
row "convert -paint 5" "$(( im_paint - im_copy ))"
row "ours: RedEyeReduction (black mask)" "$(our RedEye)"
