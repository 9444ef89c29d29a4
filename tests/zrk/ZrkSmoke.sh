#!/usr/bin/env bash
# Starts the real program under a virtual X server, waits for its window and takes a screenshot.
# Usage: ZrkSmoke.sh <zrk program> <screenshot.png>. Exit 77 (skipped) without xvfb-run.
set -euo pipefail
for tool in xvfb-run xwininfo xwd convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
program=$(realpath "$1")
shot=$(realpath -m "$2")

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Logs" "$home/config"

cat >"$home/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -u
program=$(realpath "$1")
shot=$(realpath -m "$2")
"$program" -l -L1 &
pid=$!
found=""
for _ in $(seq 1 100); do
    if xwininfo -name zrk >/dev/null 2>&1; then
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
    sleep 0.5 # let the first paint land
    window=$(xwininfo -name zrk | awk '/Window id:/ {print $4}')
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
QT_QPA_PLATFORM=xcb ZRK_CONFIG_DIR="$home/config" xvfb-run -a -s "-screen 0 1280x1024x24" "$home/inside.sh" \
    "$program" "$shot"
grep -q "zrk 4.05.6 startup" "$home/Logs/engine.log"
echo "screenshot: $shot"
