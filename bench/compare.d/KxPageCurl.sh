# Page curl (bench/kxpagecurl_bench.cpp): none of the tools has this effect,
# so ours stands beside the memory copy of the same picture (printed above).
row "ours: PageCurl (whole picture, bottom-right corner)" "$(our PageCurl)"
row "ours: PageCurl turned a quarter (top-left corner)" "$(our PageCurlHorizontal)"
