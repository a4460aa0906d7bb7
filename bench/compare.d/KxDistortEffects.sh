# Twirl and surface wave (bench/kxdistorteffects_bench.cpp): a twirl of 90
# degrees at the centre beside the tools' swirl of 90 degrees, and a surface
# wave of 8 rings beside GraphicsMagick's sine wave (amplitude 9, period 128).
gm_swirl=$(best gm convert "$work/rgb.ppm" -swirl 90 "$work/o.ppm")
im_swirl=$(best "$convert" "$work/rgb.ppm" -swirl 90 "$work/o.ppm")
gm_wave=$(best gm convert "$work/rgb.ppm" -wave 9x128 "$work/o.ppm")

row "ours: Twirl (90 degrees)" "$(our Twirl)"
row "gm convert -swirl 90" "$(( gm_swirl - gm_copy ))"
row "convert -swirl 90" "$(( im_swirl - im_copy ))"
row "ours: SurfaceWave (8 rings)" "$(our SurfaceWave)"
row "gm convert -wave 9x128" "$(( gm_wave - gm_copy ))"
