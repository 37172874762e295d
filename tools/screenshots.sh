#!/usr/bin/env bash
# Pictures of the game's screens at 1280x720 and at a phone's 19.5:9 (1560x720), made on a
# private virtual display with Mesa's software renderer, into OUT_DIR (default out/screenshots).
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
# name|what krv is given to reach the screen
SHOTS=(
  "consent|--scene KRV_Splash"
  "main_menu|--script tools/screenshots/main_menu.krv"
  "gun_shop|--script tools/screenshots/gun_shop.krv"
  "vehicle_shop|--script tools/screenshots/vehicle_shop.krv"
  "mode_panel|--script tools/screenshots/mode_panel.krv"
  "level_panel|--script tools/screenshots/level_panel.krv"
  "gameplay_hud|--script tools/screenshots/gameplay_hud.krv"
  "enemy_health|--script tools/screenshots/enemy_health.krv"
  "briefing|--script tools/screenshots/briefing.krv"
  "first_person_aiming|--script tools/screenshots/first_person_aiming.krv"
  "city_1|--script tools/screenshots/city_1.krv"
  "city_2|--script tools/screenshots/city_2.krv"
  "city_3|--script tools/screenshots/city_3.krv"
  "city_4|--script tools/screenshots/city_4.krv"
  "enemy_shooting|--script tools/screenshots/enemy_shooting.krv --frames 1"
  "dying_enemy|--script tools/screenshots/dying_enemy.krv"
)
for shot in "${SHOTS[@]}"; do
  name="${shot%%|*}"
  read -r -a args <<<"${shot#*|}"
  for size in 1280x720 1560x720; do
    "$KRV" --screenshot "$OUT/${name}_${size}.png" --size "$size" --frames 10 --mute "${args[@]}" >>"$OUT/krv.log"
  done
done
echo "screenshots: $(ls "$OUT"/*.png | wc -l) pictures in $OUT (the game's log: $OUT/krv.log)"
