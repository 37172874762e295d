#!/usr/bin/env bash
# Frame times of the gameplay scene with thirty skinned characters in view (tools/screenshots/
# crowd.krv) at 1280x720 on a private virtual display with Mesa's software renderer, at the
# quality levels given (default 0 2 5): `krv --stats` over FRAMES frames (default 600) each.
# Usage: tools/framestats.sh [FRAMES] [LEVEL...]
set -euo pipefail
cd "$(dirname "$0")/.."
FRAMES="${1:-600}"
shift || true
LEVELS=("$@")
[ ${#LEVELS[@]} -gt 0 ] || LEVELS=(0 2 5)
BUILD_DIR="${KRV_BUILD_DIR:-build}"
KRV="$BUILD_DIR/app/krv"
[ -x "$KRV" ] || tools/setup.sh --target krv
SCRIPT="$(mktemp)"
trap 'rm -f "$SCRIPT"' EXIT
for level in "${LEVELS[@]}"; do
  { echo "quality $level"; cat tools/framestats/crowd.krv; } >"$SCRIPT"
  echo "quality $level:"
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$KRV" --script "$SCRIPT" --frames "$FRAMES" --stats --mute 2>&1 |
    grep -v "^krv-police-city-missions$" || true
done
