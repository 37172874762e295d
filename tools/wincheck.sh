#!/usr/bin/env bash
# The first and last mission of each mode played to the win panel in the window, on a private
# virtual display with Mesa's software renderer: the autopilot at the controls (the same inputs a
# player's keys and fingers give), every frame drawn (--watch). One picture of the end of each
# mission goes to OUT_DIR: look at them. Exits 1 when a mission does not end on the win panel.
# Usage: tools/wincheck.sh [OUT_DIR] (default out/wincheck)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-out/wincheck}"
KRV="${KRV_BUILD_DIR:-build}/app/krv"
[ -x "$KRV" ] || { echo "wincheck: $KRV is not built (tools/setup.sh -j4)" >&2; exit 2; }
mkdir -p "$OUT"
failed=0
for mode in 1 2 3 4; do
  for level in 0 9; do
    key=currentlevel; [ "$mode" -gt 1 ] && key="currentlevel$((mode - 1))"
    name="mode${mode}_level${level}"
    printf '%s\n' "prefs set ControlsCardSeen 1" "ads appopen nofill" "prefs set ConsentAd 1" \
      "prefs set mode $mode" "prefs set $key $level" "load KRV_GamePlay" "autoplay 300" \
      "expect /HUD/WinPanel.active == true" >"$OUT/$name.krv"
    if LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$KRV" --screenshot "$OUT/$name.png" \
        --size 1560x720 --frames 10 --mute --watch --script "$OUT/$name.krv" >"$OUT/$name.log" 2>&1; then
      echo "$name: won in the window: $(grep -m1 '^autoplay:' "$OUT/$name.log" || true)"
    else
      echo "$name: NOT won (see $OUT/$name.log)"; failed=1
    fi
  done
done
exit "$failed"
