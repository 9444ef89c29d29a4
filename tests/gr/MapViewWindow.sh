#!/usr/bin/env bash
# Shows a top-level map view on the sample battle under a virtual X server, scrolls it one column,
# photographs the window and compares the photograph with the view's back buffer.
# Usage: MapViewWindow.sh <MapViewWindow program> <built home folder> <output folder>.
# Exit 77 (skipped) without xvfb-run or the photographing tools.
set -euo pipefail
# Each run its own X server, its display chosen by the server (see tools/xvfb-own).
xvfb_own="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/xvfb-own"
for tool in xvfb-run xwininfo xwd convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
program=$(realpath "$1")
built=$(realpath "$2")
out=$(realpath -m "$3")
mkdir -p "$out"
rm -f "$out/buffer.png" "$out/photo.png"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Logs"
ln -s "$built/Map" "$home/Map"
ln -s "$built/Maps" "$home/Maps"
ln -s "$built/Resources" "$home/Resources"

cat >"$home/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -u
program=$1
out=$2
"$program" "$out/buffer.png" >"$out/program.txt" 2>&1 &
pid=$!
status=1
# Two minutes at most for the window: a loaded machine running the sanitizer build is slow.
for _ in $(seq 1 600); do
    if grep -q ready "$out/program.txt" 2>/dev/null; then
        window=$(xwininfo -name mapview | awk '/Window id:/ {print $4}')
        xwd -id "$window" -silent >"$out/photo.xwd"
        convert "xwd:$out/photo.xwd" "$out/photo.png"
        rm -f "$out/photo.xwd"
        status=0
        break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.2
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ $status = 0 ] || cat "$out/program.txt"
exit $status
INSIDE
chmod +x "$home/inside.sh"

cd "$home"
QT_QPA_PLATFORM=xcb "$xvfb_own" -s "-screen 0 800x600x24" "$home/inside.sh" "$program" "$out"
# The same size, and no pixel differs.
[ "$(identify -format '%wx%h' "$out/buffer.png")" = "$(identify -format '%wx%h' "$out/photo.png")" ]
differ=$(compare -metric AE "$out/buffer.png" "$out/photo.png" null: 2>&1 || true)
echo "pixels differing: $differ"
[ "$differ" = "0" ]
echo "photograph: $out/photo.png"
