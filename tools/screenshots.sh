#!/usr/bin/env bash
# Pictures of every screen of the game at the four window shapes we lay out for: 1280x720,
# a phone's 19.5:9 (1560x720), a 4:3 tablet (1024x768) and 16:10 (1280x800), made on a private
# virtual display with Mesa's software renderer, into OUT_DIR (default out/screenshots).
# A screen is a script in tools/screenshots/ that reaches it (the layout test of
# tests/host/window/ScreenLayoutTest.cpp checks the same screens); add one there for a new screen.
# Usage: tools/screenshots.sh [OUT_DIR]. Builds the game first when it is not built.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-out/screenshots}"
BUILD_DIR="${KRV_BUILD_DIR:-build}"
KRV="$BUILD_DIR/app/krv"

if [ -z "${KRV_SCREENSHOTS_DISPLAY:-}" ]; then
  [ -x "$KRV" ] || tools/setup.sh --target krv
  mkdir -p "$OUT"
  # Run again on a display of our own, whatever the caller's screen is.
  KRV_SCREENSHOTS_DISPLAY=1 LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$OUT"
fi

: >"$OUT/krv.log"  # the game's own log lines, kept out of the way
for script in tools/screenshots/*.krv; do
  name="$(basename "$script" .krv)"
  # A script may ask for its picture sooner with a line "# screenshot after N frames".
  frames="$(sed -n 's/^# screenshot after \([0-9][0-9]*\) frames\{0,1\}$/\1/p' "$script" | head -n 1)"
  for size in 1280x720 1560x720 1024x768 1280x800; do
    "$KRV" --screenshot "$OUT/${name}_${size}.png" --size "$size" --frames "${frames:-10}" --mute --script "$script" >>"$OUT/krv.log"
  done
done
echo "screenshots: $(ls "$OUT"/*.png | wc -l) pictures in $OUT (the game's log: $OUT/krv.log)"
