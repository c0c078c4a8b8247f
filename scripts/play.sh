#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Extra arguments go to the game,
# e.g. ./scripts/play.sh --fullscreen
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "$here/build/countersteer" "$@"
