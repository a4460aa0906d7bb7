# Polar coordinates, interlace and diffuse.
# GEGL reads and writes the same PPM; its polar map takes many seconds a run,
# so it is timed once, with a thread a core.
gegl_threads=$(nproc)
gegl_copy=$(runs=1 best env GEGL_THREADS="$gegl_threads" gegl "$work/rgb.ppm" -o "$work/o.ppm")
gegl_polar=$(runs=1 best env GEGL_THREADS="$gegl_threads" gegl "$work/rgb.ppm" -o "$work/o.ppm" -- \
  gegl:polar-coordinates polar=true)
gegl_depolar=$(runs=1 best env GEGL_THREADS="$gegl_threads" gegl "$work/rgb.ppm" -o "$work/o.ppm" -- \
  gegl:polar-coordinates polar=false)
im_polar=$(best "$convert" "$work/rgb.ppm" -distort Polar 0 "$work/o.ppm")
im_depolar=$(best "$convert" "$work/rgb.ppm" -distort DePolar 0 "$work/o.ppm")
# Spread by up to 3 pixels: GraphicsMagick on one thread (our diffuse is one
# serial pass), ImageMagick as it comes.
gm_spread=$(best gm convert -limit threads 1 "$work/rgb.ppm" -spread 3 "$work/o.ppm")
im_spread=$(best "$convert" "$work/rgb.ppm" -spread 3 "$work/o.ppm")

row "ours: PolarCoordinates, rectangular to polar" "$(our PolarRectangularToPolar)"
row "convert -distort Polar 0" "$(( im_polar - im_copy ))"
row "gegl:polar-coordinates polar=true" "$(( gegl_polar - gegl_copy ))"
row "ours: PolarCoordinates, polar to rectangular" "$(our PolarToRectangular)"
row "convert -distort DePolar 0" "$(( im_depolar - im_copy ))"
row "gegl:polar-coordinates polar=false" "$(( gegl_depolar - gegl_copy ))"
row "ours: Interlace rows and columns, new picture" "$(our InterlaceNew)"
row "ours: Interlace rows and columns, in place" "$(our InterlaceInPlace)"
row "ours: Interlace rows and columns through a mask" "$(our InterlaceMasked)"
row "ours: Diffuse radius 3, swap (serial pass)" "$(our DiffuseSwap)"
row "ours: Diffuse radius 3, blur (serial pass)" "$(our DiffuseBlur)"
row "gm convert -limit threads 1 -spread 3" "$(( gm_spread - gm_copy ))"
row "convert -spread 3" "$(( im_spread - im_copy ))"
row "(gegl plain copy through PPM, ms)" "$gegl_copy"
