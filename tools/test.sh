#!/usr/bin/env bash
# Builds and runs every test, in the plain, the address and undefined-behaviour
# sanitizer, and the thread sanitizer configurations.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
status=0
for config in release asan tsan; do
  dir=build-$config
  flags=(-DKX_WERROR=ON)
  [ "$config" = asan ] && flags+=(-DKX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BENCH=OFF)
  [ "$config" = tsan ] && flags+=(-DKX_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BENCH=OFF)
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $config"
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure) || status=1
done
exit $status
