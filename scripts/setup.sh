#!/usr/bin/env bash
# Installs every Debian package Countersteer needs to build, test and run, when it is missing.
# Run as root (or through sudo); as another user it prints the exact command to run.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake pkg-config git ccache
  clang libclang-rt-14-dev clang-format
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev libsqlite3-dev
  nlohmann-json3-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-droid-fallback fonts-dejavu-core fonts-nanum
  libgl1-mesa-dri libegl-mesa0 libegl1 libgles2 mesa-utils-bin
  xvfb xdotool x11-utils  # the window tests: an X server with no window manager, and clicks sent to it
  desktop-file-utils      # the install test checks the desktop entry
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  # sudo asks for the password when there is a terminal to ask on.
  if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
    sudo sh -c "$cmd"
  else
    echo "setup: missing packages: ${missing[*]}"
    echo "setup: run this as root, then run the command again:"
    echo "  sudo sh -c '$cmd'"
    exit 1
  fi
else
  echo "setup: installing ${missing[*]}"
  sh -c "$cmd"
fi
