#!/usr/bin/env bash
# A developer's check of the window with a real pointer: on a private virtual display, clicks
# through consent, the main menu (a +200 coins video), the gun shop, the missions map (mode 2
# unlocked by a video), a level of mode 1 and the gameplay scene, then quits from the pause
# menu; starts the game again on the same data folder and checks what was earned; then, on
# foot in a level, fires with the on-screen button and with the mouse.
# Needs xdotool (apt-get install xdotool); pictures of every step go to OUT_DIR when
# ImageMagick's convert, or xwd with netpbm, is there. Usage: tools/clickthrough.sh [OUT_DIR] (default out/clickthrough)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-out/clickthrough}"
NAME=clickthrough
. tools/xdisplay.sh

step=0
shot() {
  step=$((step + 1))
  picture "$OUT/$(printf %02d $step)_$1.png"
}
click() { xdotool mousemove "$1" "$2" click 1; }

"$KRV" --mute --data-dir "$DATA" >"$OUT/krv.log" 2>&1 &
GAME=$!
sleep 3; shot consent
click 480 490; sleep 9; shot main_menu             # consent OK, then the splash
click 170 130; sleep 1; shot rewarded_video          # +200 COINS VIDEO
sleep 6; shot coins                                  # watched to its end
click 640 320; sleep 4; shot gun_shop                # PLAY
click 890 650; sleep 4; shot mode_panel              # MISSIONS
click 525 500; sleep 8.5; shot unlock_video          # UNLOCK BY VIDEO on Robbery
sleep 6; shot mode_unlocked
click 295 400; sleep 8; shot interstitial            # SQUAD, its level panel after an ad
click 1240 40; sleep 1; shot level_panel             # close the ad
click 280 300; sleep 8; shot gameplay                # level 1, the briefing typing
click 810 435; sleep 1; shot briefing_started        # START
click 1249 163; sleep 1; shot help_closed            # the help panel's X
click 1200 112; sleep 1; shot pause_ad               # PAUSE, with its interstitial
sleep 4; shot pause
click 640 555; sleep 1; shot exit_panel              # EXIT
click 770 440                                        # YES: the game quits
for _ in $(seq 50); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$GAME" 2>/dev/null; then echo "clickthrough: the game did not quit"; kill "$GAME"; exit 1; fi
wait "$GAME" || { echo "clickthrough: the game ended with status $?"; exit 1; }

# The second start reads the same folder.
cat >"$DATA/check.krv" <<'CHECK'
expect prefs.ConsentAd == 1
expect prefs.Coins == 200
expect prefs.Mode1Button == 1
expect prefs.mode == 1
load #1
frames 2
expect /Canvas/BG/CoinBar/Balance.Text.text == "$ 200"
CHECK
"$KRV" --mute --data-dir "$DATA" --script "$DATA/check.krv" --frames 30 >>"$OUT/krv.log" 2>&1 ||
  { echo "clickthrough: the second start did not find what was earned (see $OUT/krv.log)"; exit 1; }

# On foot (mode 2, level 3, reached by a script on a folder of its own): the pointer holds the
# on-screen FIRE button, then the left mouse button fires on its own; the pictures show the
# impact marks on the building ahead.
ONFOOT="$(mktemp -d)"
cat >"$ONFOOT/onfoot.krv" <<'ONFOOT'
prefs set mode 2
prefs set currentlevel1 3
prefs set CLevel2 3
load KRV_GamePlay
click /HUD/HelpPanel/Close
frames 30
ONFOOT
"$KRV" --mute --data-dir "$ONFOOT" --script "$ONFOOT/onfoot.krv" >>"$OUT/krv.log" 2>&1 &
GAME=$!
sleep 4; shot on_foot
xdotool mousemove 1130 560 mousedown 1; sleep 2; xdotool mouseup 1; shot fired_by_touch_button
xdotool mousemove 640 300 mousedown 1; sleep 1; xdotool mouseup 1; shot fired_by_mouse
kill "$GAME" 2>/dev/null || true
wait "$GAME" 2>/dev/null || true
rm -rf "$ONFOOT"
echo "clickthrough: passed; coins, consent and the unlocked mode were there after a restart (pictures in $OUT)"
