#!/usr/bin/env bash
# Hot-seat play as two people share one window, driven only by the mouse and the keyboard through
# the X server (xdotool): the Union player moves a unit by right-click and ends his phases with
# Ctrl+N; the battle is handed over, the Rebel player moves a unit of his by right-click and ends
# his phases; then the Union player has the window again. After each hand-over the map the window
# shows is the battle: the same picture as the map view drawn afresh.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init HotSeatByHand "$@"
person_init

e2e_home seat
home=$E2E_HOME
person_display "$home"
# A current hex that does not blink: two pictures of one map are then the same.
e2e_option "$home" blink 0
cat >"$E2E_WORK/seat.txt" <<'SCRIPT'
dialog BlankDialog ok
dialog NewModemDialog ok
dialog RuleDialog ok
box "OK to advance" ok
box "Ready for" ok
box "battle replay" no
box "save the current" no
file Saves/battle.btt
on start mark started
on status "not under your command" mark refused
SCRIPT
person_start "$home" "$E2E_WORK/seat.txt" -- -t main.scn
out=$home/driver.out
wait_for_line "$out" "mark started" "$E2E_WAIT" || e2e_fail "the program did not start"

person_turn "$home" 0 "^box ok Ready for"
shown_is_drawn "$home" handover-1
person_turn "$home" 1 "^box ok Ready for"
shown_is_drawn "$home" handover-2
person_menu "$home" File Exit
e2e_wait_exit "$E2E_PID" "$E2E_WAIT" || e2e_fail "File > Exit did not end the program"

grep -q "^mark refused" "$out" && e2e_fail "a command was refused"
grep '^unscripted\|^error' "$out" && e2e_fail "the script did not go as written"
mapfile -t greetings < <(sed -n 's/^box ok Ready for \(.*\) player$/\1/p' "$out")
[ "${greetings[*]}" = "Union Confederate Union" ] || e2e_fail "greetings: ${greetings[*]}"
e2e_check_no_errors "$home"
e2e_pass
