#!/usr/bin/env bash
# Builds the suite and runs the main job: the API listing of every plug-in and
# the gallery of effects (written to ./gallery). Any step that fails stops the
# script with its status.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build-release -G Ninja >/dev/null
cmake --build build-release -j "$(nproc)"
build-release/tools/kxsuite api
build-release/tools/kxsuite gallery gallery
