# Barrel distortion (bench/kxeffects5_bench.cpp), Distortion 0.3: a source
# radius of r (0.3 r^2 + 1) / 1.3 in half sizes, which is ImageMagick's barrel
# with B = 0.3 / 1.3 and D = 1 / 1.3; GEGL's lens distortion at a similar
# strength. Both tools interpolate, like ours with Interpolate True.
gegl_copy=${gegl_copy:-$(best gegl -i "$work/rgb.ppm" -o "$work/o.ppm")}
gegl_lens=$(best gegl -i "$work/rgb.ppm" -o "$work/o.ppm" -- gegl:lens-distortion main=30)
im_barrel=$(best "$convert" "$work/rgb.ppm" -distort Barrel "0 0.230769 0 0.769231" "$work/o.ppm")

row "ours: BarrelDistortion (0.3, bilinear)" "$(our BarrelBilinear)"
row "ours: BarrelDistortion (0.3, nearest)" "$(our BarrelNearest)"
row "gegl gegl:lens-distortion main=30" "$(( gegl_lens - gegl_copy ))"
row "convert -distort Barrel (the same radii)" "$(( im_barrel - im_copy ))"
