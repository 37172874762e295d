# Sourced by the window checks that work the game with a real X keyboard and pointer
# (tools/clickthrough.sh, tools/drivecheck.sh), after they set NAME (for messages) and OUT (where
# the pictures go). It makes sure of xdotool and of a built game ($KRV), makes OUT and a data
# folder of the check's own ($DATA), starts a private virtual display of 1280x720 and takes
# both away on exit, with the game started as $GAME. `picture FILE.png` takes the whole screen
# with ImageMagick's convert, else with xwd and netpbm, else not at all.
KRV="${KRV_BUILD_DIR:-build}/app/krv"
command -v xdotool >/dev/null || { echo "$NAME: needs xdotool (apt-get install xdotool)"; exit 2; }
[ -x "$KRV" ] || tools/setup.sh --target krv
mkdir -p "$OUT"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"; [ -n "${GAME:-}" ] && kill "$GAME" 2>/dev/null; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp 2>/dev/null)
XVFB_PID=$!
read -r -u 3 NUM
export DISPLAY=":$NUM" LIBGL_ALWAYS_SOFTWARE=1

picture() {
  if convert -version 2>/dev/null | grep -q ImageMagick; then convert x:root "$1" 2>/dev/null || true
  elif command -v xwd >/dev/null && command -v pnmtopng >/dev/null; then xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1" || true
  fi
}
