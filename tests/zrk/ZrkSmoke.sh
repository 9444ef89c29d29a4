#!/usr/bin/env bash
# Starts the real program under a virtual X server, waits for its window and takes a screenshot.
# Usage: ZrkSmoke.sh <zrk program> <screenshot.png> [home folder with the art]. Exit 77 (skipped)
# without xvfb-run. With a home folder its art, data and media are linked into the run's own home.
set -euo pipefail
# Each run its own X server, its display chosen by the server (see tools/xvfb-own).
xvfb_own="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/xvfb-own"
for tool in xvfb-run xwininfo xwd convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
program=$(realpath "$1")
shot=$(realpath -m "$2")

art=${3:-}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Logs" "$home/config"
if [ -n "$art" ] && [ -d "$art" ]; then
    for entry in "$(realpath "$art")"/*; do
        [ "$(basename "$entry")" = Logs ] && continue
        ln -s "$entry" "$home/$(basename "$entry")"
    done
fi
# The window at once: the intro has tests of its own.
printf '[Options]\nintro=0\n' >"$home/config/zrk.ini"

cat >"$home/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -u
program=$(realpath "$1")
shot=$(realpath -m "$2")
"$program" -l -L1 &
pid=$!
# The main window: named "zrk" and of the class "zrk" (Qt keeps a small unnamed-class helper
# window of the same name).
main_window() {
    xwininfo -root -tree | awk '/"zrk": \("zrk" "zrk"\)/ {print $1; exit}'
}
found=""
window=""
# Two minutes at most for the window: a loaded machine running the sanitizer build is slow.
for _ in $(seq 1 600); do
    window=$(main_window)
    if [ -n "$window" ]; then
        found=yes
        break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.2
done
status=1
if [ -n "$found" ]; then
    sleep 2 # let the first paint land
    xwd -id "$window" -silent >"$shot.xwd"
    convert "xwd:$shot.xwd" "$shot"
    rm -f "$shot.xwd"
    xwininfo -id "$window" | grep -E "Width|Height"
    [ -s "$shot" ] && status=0
else
    echo "the program's window did not appear"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
INSIDE
chmod +x "$home/inside.sh"

cd "$home"
# The real X platform on the virtual server, whatever the caller's environment holds (a
# developer may export QT_QPA_PLATFORM=offscreen for the headless tests).
# No sound card on a build machine: the null audio driver, so that no error box stands in the way.
SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb ZRK_CONFIG_DIR="$home/config" "$xvfb_own" -s "-screen 0 1280x1024x24" "$home/inside.sh" \
    "$program" "$shot"
grep -q "zrk 4.05.6 startup" "$home/Logs/engine.log"
echo "screenshot: $shot"
