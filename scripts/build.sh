#!/usr/bin/env bash
# Configures and builds Countersteer into build/ (release with debug info).
#   scripts/build.sh [--only TARGET] [CMAKE_ARGS...]
# --only builds that one target (scripts/play.sh builds just the game); every other argument
# goes to CMake's configure step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
target=()
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --only) [ $# -ge 2 ] || { echo "build.sh: --only needs a target" >&2; exit 2; }; target=(--target "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCS_BUILD_BENCH=ON -DCS_BUILD_GAME=ON ${args[@]+"${args[@]}"} >/dev/null
cmake --build "$here/build" -j"$jobs" ${target[@]+"${target[@]}"}
