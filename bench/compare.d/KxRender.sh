# Procedural renderers. The tools generate their noise without a source
# picture, so their figures are net of a plain save of a generated picture of
# the same size through the same tool (GEGL: a flat colour; libvips: a black
# one-band picture, the form of their noise). GEGL's sources are unbounded and
# need a crop to the size.
crop="gegl:crop width=$size height=$size"
# shellcheck disable=SC2086
gegl_flat=$(best gegl -o "$work/o.ppm" -- gegl:color value=black $crop)
# shellcheck disable=SC2086
gegl_noise=$(best gegl -o "$work/o.ppm" -- gegl:noise-solid detail=8 width="$size" height="$size" $crop)
# shellcheck disable=SC2086
gegl_cells=$(best gegl -o "$work/o.ppm" -- gegl:cell-noise $crop)
vips_black=$(best vips black "$work/o.v" "$size" "$size")
vips_perlin=$(best vips perlin "$work/o.v" "$size" "$size" --cell-size 32 --uchar)
vips_worley=$(best vips worley "$work/o.v" "$size" "$size" --cell-size 16)

row "ours: RenderClouds (8 octaves, onto a picture)" "$(our Clouds)"
row "gegl noise-solid detail=8" "$(( gegl_noise - gegl_flat ))"
row "vips perlin, cells of 32 (one octave)" "$(( vips_perlin - vips_black ))"
row "ours: RenderWood (8 octaves)" "$(our Wood)"
row "ours: RenderTextile (3 octaves, two sines)" "$(our Textile)"
row "ours: CrystallizeEffect (hexagons of 16, disorder 0)" "$(our Crystallize)"
row "ours: CrystallizeEffect (disorder 0.5)" "$(our CrystallizeDisorder)"
row "gegl cell-noise (scale 1: cells of about 16)" "$(( gegl_cells - gegl_flat ))"
row "vips worley, cells of 16" "$(( vips_worley - vips_black ))"
