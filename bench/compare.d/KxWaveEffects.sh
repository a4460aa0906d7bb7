# Wave and pixelate.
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
vips_mapim=$(best vips mapim "$work/rgb.v" "$work/o.v" "$work/map.v" --interpolate nearest)
vips_sub=$(best sh -c "vips subsample '$work/rgb.v' '$work/s.v' $block $block && vips zoom '$work/s.v' '$work/o.v' $block $block")
im_sample=$(best "$convert" "$work/rgb.ppm" -sample "${small}x${small}!" -sample "${size}x${size}!" "$work/o.ppm")
im_wave=$(best "$convert" "$work/rgb.ppm" -wave 9x128 "$work/o.ppm")

row "ours: Wave (amplitude 9)" "$(our Wave)"
row "vips mapim, nearest (precomputed map)" "$(( vips_mapim - vips_copy ))"
row "convert -wave 9x128 (vertical wave only)" "$(( im_wave - im_copy ))"
row "ours: Pixelate (blocks of $block)" "$(our Pixelate)"
row "convert -sample down and up by $block" "$(( im_sample - im_copy ))"
row "vips subsample + zoom by $block" "$(( vips_sub - vips_copy ))"
