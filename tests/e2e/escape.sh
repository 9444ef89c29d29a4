#!/usr/bin/env bash
# Escape stops the computer opponent, typed as a player types it: the sample battle played by the
# computer opponent on both sides (-C) at an action delay of 1500 ms; the player clicks on the map
# and, once units are seen moving, types Escape, which goes through the X server (XTest) to the
# window. Once the program has taken the key no step of the computer opponent is due, and nothing
# moves after it: the map's grabs stay the same over three delays and no phase ends. Alt+; then
# starts the turn again and the units move on.
source "$(dirname "$0")/e2e-lib.sh"
e2e_require_tools xdotool
e2e_init Escape "$@"

delay=1500
e2e_home escape
home=$E2E_HOME
# No blinking current hex: the only changes on the map are the computer opponent's.
e2e_option "$home" blink 0
e2e_option "$home" delayisai "$delay"
cat >"$home/escape.txt" <<'SCRIPT'
on start shot opened
SCRIPT
e2e_start "$home" "$home/escape.txt" -- -C main.scn
pid=$E2E_PID
out="$home/driver.out"
wait_for_line "$out" "shot opened" "$E2E_WAIT" || e2e_fail "the battle did not open"

window=$(xdotool search --onlyvisible --name "Harrow Creek" | head -1)
[ -n "$window" ] || e2e_fail "no window titled after the battle"
grab() {
    xwd -id "$window" -silent >"$home/shots/$1.xwd" || e2e_fail "no grab $1"
    convert "xwd:$home/shots/$1.xwd" "$home/shots/$1.png" && rm -f "$home/shots/$1.xwd"
}
differing() {
    local changed
    changed=$(compare -metric AE "$home/shots/$1.png" "$home/shots/$2.png" null: 2>&1)
    echo "${changed%% *}"
}
# The grabs of the window, one every half second until two differ: units on the move.
moving() {
    local name=$1 limit=$2 n=0
    grab "$name-0"
    while [ "$n" -lt "$limit" ]; do
        sleep 0.5
        n=$((n + 1))
        grab "$name-$n"
        [ "$(differing "$name-0" "$name-$n")" != 0 ] && return 0
    done
    return 1
}

# ai_state: the driver's answer to "state" asked now, "1" while a step of the computer opponent
# is under way or due, "0" once none is (its step timer stopped); "none" when no answer came.
ai_state() {
    local before line
    before=$(grep -c "^state " "$out")
    echo state >>"$home/requests.txt"
    if ! wait_more "$out" "^state " "$before" "$E2E_WAIT" >/dev/null; then
        echo none
        return
    fi
    line=$(grep "^state " "$out" | sed -n "$((before + 1))p")
    if [[ "$line" =~ \ ai\ ([01])\  ]]; then
        echo "${BASH_REMATCH[1]}"
    else
        echo none
    fi
}

# stopped_within <seconds>: asks until the program has taken the key and no step of the computer
# opponent is due.
stopped_within() {
    local deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(ai_state)" = 0 ] && return 0
        sleep 0.2
    done
    return 1
}

# grab_map <name>: the map as the window shows it, by the driver, once the paints waiting are done.
grab_map() {
    local before
    before=$(grep -c "^shot $1 " "$out")
    echo "shotmap $1" >>"$home/requests.txt"
    wait_more "$out" "^shot $1 " "$before" "$E2E_WAIT" || e2e_fail "no grab $1"
}
# The keyboard goes to the window, as a window manager gives it on a click, and the player
# clicks on the middle of the map, which takes the keyboard.
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
moving before 240 || e2e_fail "the computer opponent did not move within 2 minutes"
# The step under way when the key comes ends first; from then on nothing moves: no step is due
# once the program has taken the key. A phase that begins as the key comes starts the computer
# opponent again, as every new phase of its side does: the player presses Escape once more.
# Escape that never stops it fails however often it is pressed.
stopped=no
for press in 1 2 3; do
    at=$(grep -c "^phase " "$out")
    xdotool key Escape
    if stopped_within 120 && [ "$(grep -c "^phase " "$out")" = "$at" ]; then
        stopped=yes
        break
    fi
    [ "$(grep -c "^phase " "$out")" != "$at" ] || break
    echo "a phase began after Escape $press: pressed again"
done
[ "$stopped" = yes ] || e2e_fail "a step of the computer opponent was still due after Escape"
phases=$(grep -c "^phase " "$out")
grab_map stopped
sleep $((3 * delay / 1000 + 1))
grab_map later
changed=$(compare -metric AE "$home/shots/stopped.png" "$home/shots/later.png" null: 2>&1)
changed=${changed%% *}
[ "$changed" = 0 ] || e2e_fail "the map changed after Escape ($changed pixels): the computer opponent played on"
[ "$(grep -c "^phase " "$out")" = "$phases" ] || e2e_fail "a phase ended after Escape"
[ "$(ai_state)" = 0 ] || e2e_fail "a step of the computer opponent became due after Escape"
echo "nothing moved in $((3 * delay / 1000 + 1)) s after Escape"

xdotool key alt+semicolon
moving resumed 240 || e2e_fail "Alt+; did not start the computer opponent again"
echo "Alt+; started the turn again"
if grep -q "^error" "$out"; then e2e_fail "driver errors: $(grep '^error' "$out")"; fi
e2e_check_no_errors "$home"
e2e_pass
