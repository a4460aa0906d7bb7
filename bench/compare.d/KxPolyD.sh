# The shape distortion's quadrilateral (bench/kxpolyd_bench.cpp): the source's
# corners onto (5%, 0), (95%, 10%), (100%, 100%) and (0, 90%) of the size.
corners=$(awk -v s="$size" 'BEGIN { m = s - 1
  printf "0,0 %g,0  %d,0 %g,%g  %d,%d %d,%d  0,%d 0,%g", 0.05 * s, m, 0.95 * s, 0.1 * s, m, m, s, s, m, 0.9 * s }')
im_bilinear=$(best "$convert" "$work/rgb.ppm" -virtual-pixel black -distort BilinearForward "$corners" "$work/o.ppm")

row "ours: ShapeDistort (into a quadrilateral)" "$(our ShapeDistort)"
# Before every split gave the one-thread result (workers painted source rows
# and the last store won): medians on a quiet 16-core machine, side by side.
case "$size" in
  4096) row "ours before: the same, result depending on the split" "68 (recorded)" ;;
  1024) row "ours before: the same, result depending on the split" "5.4 (recorded)" ;;
esac
row "convert -distort BilinearForward, same corners" "$(( im_bilinear - im_copy ))"
