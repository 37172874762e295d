#!/usr/bin/env bash
# A minute of play recorded through OpenAL Soft's wave writer, and its loudness second by
# second: on a private virtual display a real pointer goes from consent through the main menu,
# the gun shop (a few guns looked at), the missions map and a level of Squad into the gameplay
# scene, then quits from the pause menu. The game is not muted: OpenAL Soft writes what it
# mixes to OUT_DIR/play.wav (ALSOFT_CONF: drivers=wave, [wave] file=...); krv-loudness then
# prints RMS and peak per second and says whether any second clipped or all were silent.
# Needs xdotool. Usage: tools/soundcheck.sh [OUT_DIR] (default out/soundcheck)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-out/soundcheck}"
BUILD_DIR="${KRV_BUILD_DIR:-build}"
KRV="$BUILD_DIR/app/krv"
command -v xdotool >/dev/null || { echo "soundcheck: needs xdotool (apt-get install xdotool)"; exit 2; }
[ -x "$KRV" ] && [ -x "$BUILD_DIR/tools/loudness/krv-loudness" ] || tools/setup.sh --target krv --target krv-loudness
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT

cat >"$DATA/alsoft.conf" <<CONF
[general]
drivers=wave
channels=stereo
sample-type=int16
frequency=44100
[wave]
file=$OUT/play.wav
CONF
export ALSOFT_CONF="$DATA/alsoft.conf" ALSOFT_LOGLEVEL=0
unset ALSOFT_DRIVERS

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp 2>/dev/null)
XVFB_PID=$!
read -r -u 3 NUM
export DISPLAY=":$NUM" LIBGL_ALWAYS_SOFTWARE=1

click() { xdotool mousemove "$1" "$2" click 1; }

rm -f "$OUT/play.wav"
"$KRV" --data-dir "$DATA" >"$OUT/krv.log" 2>&1 &
GAME=$!
sleep 3
click 480 490; sleep 12                  # consent OK, the splash, the main menu and its music
click 640 320; sleep 5                   # PLAY: the gun shop
for _ in 1 2 3; do click 650 390; sleep 1.5; done  # the next gun, three times
click 890 650; sleep 9                   # MISSIONS: the mode panel
click 295 400; sleep 8                   # SQUAD: its level panel after an interstitial
click 1240 40; sleep 1                   # close the ad
click 280 300; sleep 12                  # level 1: the gameplay scene
click 1200 112; sleep 5                  # PAUSE
click 640 520; sleep 1                   # EXIT
click 770 420                            # YES: the game quits and the wave file is closed
for _ in $(seq 50); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$GAME" 2>/dev/null; then echo "soundcheck: the game did not quit"; kill "$GAME"; fi
wait "$GAME" || true
[ -s "$OUT/play.wav" ] || { echo "soundcheck: no recording (see $OUT/krv.log)"; exit 1; }
"$BUILD_DIR/tools/loudness/krv-loudness" "$OUT/play.wav" | tee "$OUT/loudness.txt"
