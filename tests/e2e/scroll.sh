#!/usr/bin/env bash
# The arrow keys scroll the map of the 250 x 250 battle a column or a row a step, sent through the
# X server (xdotool, XTest) to the real window, at the flat levels 0 and 2: after steps each way
# the window shows what a fresh full redraw of the view draws, pixel for pixel, so that no step
# leaves stale pixels on the screen.
source "$(dirname "$0")/e2e-lib.sh"
e2e_init ScrollByArrowKeys "$@"
e2e_require_tools xdotool

e2e_home scroll
home=$E2E_HOME
e2e_bench_battles "$home"
out="$home/driver.out"
mkdir -p "$home/go"
# A current hex that does not blink: two pictures of one map are then the same.
e2e_option "$home" blink 0
# Commands 724 and 726: the 2D views of levels 0 and 2. The grabs are of the map view as the X
# server shows it ("shotmap"); "redraw" draws the whole view afresh.
cat >"$home/scroll.txt" <<'SCRIPT'
dialog ChooseDialog ok
on start command 724 current shotmap l0-before
on file go/l0 current shotmap l0-shown redraw shotmap l0-drawn command 726 current shotmap l2-before
on file go/l2 current shotmap l2-shown redraw shotmap l2-drawn quit
SCRIPT
e2e_start "$home" "$home/scroll.txt" -- bench250.scn
pid=$E2E_PID

# current_field <n> <field>: a field of the n-th "current" line (4 zoom).
current_field() {
    awk -v n="$1" -v f="$2" '$1 == "current" && ++k == n { print $(f + 1); exit }' "$out"
}
shot() {
    awk -v name="$1" '$1 == "shot" && $2 == name { print $3; exit }' "$out"
}
differing() {
    compare -metric AE "$(shot "$1")" "$(shot "$2")" null: 2>&1 || true
}

wait_for_line "$out" "shot l0-before" "$E2E_WAIT" || e2e_fail "the battle did not open"
[ "$(current_field 1 4)" = 0 ] || e2e_fail "the view is not at level 0: $(grep '^current' "$out")"
window=$(xwininfo -root -tree | awk '/\("zrk" "zrk"\)/ {print $1; exit}')
[ -n "$window" ] || e2e_fail "the program's window was not found"
xdotool windowfocus --sync "$window"

# Steps every way, a column and a row at a time, more forward than back, so the view ends
# elsewhere; the driver grabs once it has handled all the input sent before.
keys="Right Right Right Down Down Down Left Down Up Right"
for level in 0 2; do
    # shellcheck disable=SC2086
    xdotool key --delay 40 $keys
    touch "$home/go/l$level"
    wait_for_line "$out" "shot l$level-drawn" "$E2E_WAIT" || e2e_fail "no grabs after the steps at level $level"
    [ "$(differing "l$level-before" "l$level-shown")" != 0 ] ||
        e2e_fail "the arrow keys did not move the view at level $level"
    differ=$(differing "l$level-shown" "l$level-drawn")
    [ "$differ" = 0 ] ||
        e2e_fail "level $level: the window after the steps differs from a full redraw in $differ pixels"
    echo "level $level: the window after the steps equals a full redraw"
    if [ "$level" = 0 ]; then
        wait_for_line "$out" "shot l2-before" "$E2E_WAIT" || e2e_fail "no grab at level 2"
        [ "$(current_field 3 4)" = 2 ] || e2e_fail "the view is not at level 2: $(grep '^current' "$out")"
    fi
done
e2e_wait_exit "$pid" "$E2E_WAIT" || e2e_fail "the program did not end after quit"
cat "$out"
if grep -q "^error" "$out"; then e2e_fail "driver errors: $(grep '^error' "$out")"; fi
e2e_check_no_errors "$home"
e2e_pass
