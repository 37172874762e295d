#!/usr/bin/env bash
# A developer's check of driving in the window with a real keyboard and pointer: on a private
# virtual display, a vehicle start of Squad (level 0, the Police Interceptor) is driven with W and
# D, then with the on-screen BRAKE (held until the car backs up), HANDBRAKE and GAS pressed by the
# mouse, into the change point; W then walks the player on. A picture of every step goes to
# OUT_DIR, with the speed on the vehicle HUD to read: look at them.
# Needs xdotool, and ImageMagick's convert or xwd with netpbm (x11-apps, netpbm) for the pictures.
# Usage: tools/drivecheck.sh [OUT_DIR] (default out/drivecheck)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-out/drivecheck}"
NAME=drivecheck
. tools/xdisplay.sh
shot() { picture "$OUT/$1.png"; }

cat >"$DATA/start.krv" <<'START'
prefs set ConsentAd 1
prefs set mode 1
prefs set currentlevel 0
prefs set Gun2 1
prefs set selectbike 2
load KRV_GamePlay
frames 2
click /HUD/BriefingPanel/Box/StartButton
click /HUD/HelpPanel/Close
START
"$KRV" --mute --data-dir "$DATA" --script "$DATA/start.krv" >"$OUT/krv.log" 2>&1 &
GAME=$!
sleep 4
xdotool windowfocus "$(xdotool search --pid "$GAME" | head -1)" 2>/dev/null || true
shot 01_start
# Keys go up before the picture: a picture takes its time on a busy machine, and a key held
# through it would drive the car into the change point before the pedals are tried.
xdotool keydown w; sleep 0.4; xdotool keyup w; shot 02_w_held                  # about 12 km/h
xdotool keydown d; sleep 0.3; xdotool keyup d; shot 03_d_held                  # turning right
xdotool mousemove 970 605 mousedown 1; sleep 1.5; shot 04_brake_held; xdotool mouseup 1  # stopped, backing up at 20 km/h
sleep 0.3
xdotool mousemove 970 435 mousedown 1; sleep 0.5; shot 05_handbrake_held; xdotool mouseup 1  # sliding to a stop
xdotool mousemove 1160 575 mousedown 1; sleep 0.6; shot 06_gas_held
xdotool mousemove 105 590; sleep 0.1; shot 07_dragged_off_gas; xdotool mouseup 1  # the finger keeps GAS until it lifts
xdotool mousemove 1160 575 mousedown 1; sleep 2.5; xdotool mouseup 1; sleep 0.5
shot 08_out_at_the_change_point
xdotool keydown w; sleep 1; xdotool keyup w; shot 09_walking_on
kill "$GAME" 2>/dev/null || true
echo "drivecheck: pictures in $OUT (the game's log: $OUT/krv.log)"
