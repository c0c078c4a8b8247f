#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game,
# e.g. ./scripts/play.sh --fullscreen
# Only the game's executable is built, so a first start is as short as it can be; the tests
# and benchmarks are built by scripts/test.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
"$here/scripts/build.sh" --only countersteer ${launcher[@]+"${launcher[@]}"}
exec "$here/build/countersteer" "$@"
