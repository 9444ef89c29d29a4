#!/usr/bin/env bash
# The keyboard and the mouse as a player uses them, sent through the X server (xdotool, XTest) to
# the real window: with Num Lock on, the keypad moves and turns the selected unit where the map
# has the focus (its 3 is no zoom key), and Tab shows the stacks' strengths; resting the pointer
# on a toolbar button or a menu item shows its prompt on the status line, which has its own text
# back once the pointer moves on. Each step is looked at in the battle the program holds and in
# grabs of the window.
source "$(dirname "$0")/e2e-lib.sh"
e2e_init Keys "$@"
e2e_require_tools xdotool

e2e_home keys
home=$E2E_HOME
out="$home/driver.out"
mkdir -p "$home/go"
# The 5th Cavalry, in column, stands alone at (6, 3), its side to move; found with the Find dialog,
# it is the current hex and selected. The start view is the 2D zoom-out view (level 1), so that a
# keypad 3 taken for the main row's 3 would show as the 2D normal view.
cat >"$home/keys.txt" <<'SCRIPT'
dialog ChooseDialog ok
dialog FindDialog ok 1202="5th Cavalry"
on start command 719 current shot start locate map locate button 202 locate menu Settings
on file go/kp3 current write Logs/kp3.btl shot kp3
on file go/kp6 current write Logs/kp6.btl shot kp6
on file go/kp2 current shot kp2
on file go/kp8 current shot kp8
on file go/tab current shot tab
on status "Advance to next turn" shotscreen prompt-button
on file go/off-button current shot off-button
on shown QMenu locate item 1103
on status "Beep when a command is refused" shotscreen prompt-item
on file go/off-menu current shot off-menu quit
SCRIPT
e2e_start "$home" "$home/keys.txt" -- -2 main.scn
pid=$E2E_PID

# step <name>: the driver acts on go/<name> once the input sent before is handled, and says so with
# its grab of that name.
step() {
    touch "$home/go/$1"
    wait_for_line "$out" "shot $1 " "$E2E_WAIT" || e2e_fail "the driver did not act on $1"
}
# current_field <n> <field>: a field of the n-th "current" line (1 column, 2 row, 4 zoom,
# 6 selected; the status from 8 on).
current_field() {
    awk -v n="$1" -v f="$2" '$1 == "current" && ++k == n { print $(f + 1); exit }' "$out"
}
status_of() {
    awk -v n="$1" '$1 == "current" && ++k == n { sub(/^.* status /, ""); print; exit }' "$out"
}
# at <what ...>: the screen point the driver located for it ("at <what ...> <x> <y>").
at() {
    awk -v what="$*" '$1 == "at" {
        name = $2
        for (i = 3; i <= NF - 2; ++i) name = name " " $i
        if (name == what) { print $(NF - 1), $NF; exit }
    }' "$out"
}
changed() {
    local pixels
    pixels=$(compare -metric AE "$home/shots/$1.png" "$home/shots/$2.png" null: 2>&1 || true)
    [ "${pixels%% *}" != 0 ]
}

wait_for_line "$out" "shot start" "$E2E_WAIT" || e2e_fail "the battle did not open"
[ "$(current_field 1 1) $(current_field 1 2)" = "6 3" ] ||
    e2e_fail "the Find dialog did not reach the 5th Cavalry: $(grep '^current' "$out" | head -1)"
[ "$(current_field 1 6)" = 1 ] || e2e_fail "the unit is not selected"
zoom=$(current_field 1 4)
[ "$zoom" = 1 ] || e2e_fail "the start view is level $zoom, not 1"

# The player's keyboard goes to the window; the pointer rests on the map, which has the focus.
window=$(xwininfo -root -tree | awk '/\("zrk" "zrk"\)/ {print $1; exit}')
[ -n "$window" ] || e2e_fail "the program's window was not found"
xdotool windowfocus --sync "$window"
read -r mx my <<<"$(at map)"
[ -n "$mx" ] || e2e_fail "the map view was not located"
xdotool mousemove "$mx" "$my"
# Num Lock on: the keypad's keys give its digits (a fresh server starts with it off).
xdotool key Num_Lock

# expect_at <n> <column> <row> <what>: the n-th "current" line has the unit's hex current, the
# unit still selected, the view as it started and no message but the title on the status line.
expect_at() {
    [ "$(current_field "$1" 1) $(current_field "$1" 2)" = "$2 $3" ] &&
        [ "$(current_field "$1" 6)" = 1 ] && [ "$(current_field "$1" 4)" = "$zoom" ] &&
        case "$(status_of "$1")" in *"Turn 1 of"*) true ;; *) false ;; esac ||
        e2e_fail "$4: $(grep '^current' "$out" | sed -n "$1p")"
}
# Num3: Down-Right, from an even column to the next row, (7, 4); not the 2D normal view. Num6:
# clockwise, in place. Num2: Down, (7, 5). Num8: Up, back to (7, 4).
xdotool key KP_3
step kp3
expect_at 2 7 4 "Num3 did not move the unit down-right"
changed start kp3 || e2e_fail "the map looks the same after Num3"
xdotool key KP_6
step kp6
expect_at 3 7 4 "Num6 did not turn the unit in place"
cmp -s "$home/Logs/kp3.btl" "$home/Logs/kp6.btl" && e2e_fail "Num6 did not turn the unit"
changed kp3 kp6 || e2e_fail "the map looks the same after Num6"
xdotool key KP_2
step kp2
expect_at 4 7 5 "Num2 did not move the unit down"
xdotool key KP_8
step kp8
expect_at 5 7 4 "Num8 did not move the unit up"
changed kp2 kp8 || e2e_fail "the map looks the same after Num8"

# Tab on the map: the strength of every stack, drawn on the map.
xdotool key Tab
step tab
changed kp8 tab || e2e_fail "Tab changed nothing on the map"

# The pointer on the toolbar's "Next" button, then back on the map.
read -r bx by <<<"$(at button 202)"
[ -n "$bx" ] || e2e_fail "the Next button was not located"
xdotool mousemove "$bx" "$by"
wait_for_line "$out" "shot prompt-button" "$E2E_WAIT" || e2e_fail "no prompt for the Next button"
xdotool mousemove "$mx" "$my"
step off-button
status=$(status_of 7)
case "$status" in *"Turn 1 of"*) ;; *) e2e_fail "the status line kept the prompt: $status" ;; esac

# The Settings menu opened with a click; the pointer on "Beep on Error"; Esc closes the menu.
read -r sx sy <<<"$(at menu Settings)"
[ -n "$sx" ] || e2e_fail "the Settings menu was not located"
xdotool mousemove "$sx" "$sy" click 1
wait_for_line "$out" "at item 1103" "$E2E_WAIT" || e2e_fail "the Settings menu did not open"
read -r ix iy <<<"$(at item 1103)"
xdotool mousemove "$ix" "$iy"
wait_for_line "$out" "shot prompt-item" "$E2E_WAIT" || e2e_fail "no prompt for Beep on Error"
xdotool key Escape
step off-menu
status=$(status_of 8)
case "$status" in *"Turn 1 of"*) ;; *) e2e_fail "the status line kept the menu's prompt: $status" ;; esac
e2e_wait_exit "$pid" "$E2E_WAIT" || e2e_fail "the program did not end after quit"
cat "$out"
if grep -q "^error" "$out"; then e2e_fail "driver errors: $(grep '^error' "$out")"; fi
e2e_check_no_errors "$home"
e2e_pass
