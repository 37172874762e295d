#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing),
# then configures and builds into build/. Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libglm-dev nlohmann-json3-dev libsqlite3-dev libbullet-dev librecast-dev libstb-dev libtinygltf-dev libvorbis-dev
  libsdl2-dev libopenal-dev libopenal1 libgl-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  clang libclang-rt-dev
)
# Content tools only (the game never needs them): krv-soundgen speaks its voice lines with
# espeak-ng. KRV_CONTENT_TOOLS=1 tools/setup.sh installs them too.
if [ "${KRV_CONTENT_TOOLS:-0}" = 1 ]; then PACKAGES+=(espeak-ng); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

BUILD_DIR="${KRV_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KRV_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" "$@"

# The gameplay scene's navigation mesh, baked once per city (the level set-up switches on one of
# /Environments): a level then loads it instead of building it. Bakes stay out of git
# (content/navmesh/.gitignore); one whose city has changed since is simply not found, and the
# mesh is built at the load as without a bake (docs/NAV.md).
if [ -x "$BUILD_DIR/tools/navbake/krv-navbake" ]; then
  "$BUILD_DIR/tools/navbake/krv-navbake" --each /Environments KRV_GamePlay
fi
