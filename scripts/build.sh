#!/usr/bin/env bash
# Configures and builds Countersteer into build/ (release with debug info).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCS_BUILD_BENCH=ON -DCS_BUILD_GAME=ON "$@" >/dev/null
cmake --build "$here/build" -j"$jobs"
