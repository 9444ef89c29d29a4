#!/bin/bash
# Play by e-mail between two homes as two people play it, one turn each way, each program on an
# X server of its own and driven only by the mouse and the keyboard through the X server
# (xdotool): A opens the sample battle for the Union, moves a unit by right-click, saves and leaves
# in the middle of his turn, opens it again, and ends his phases with Ctrl+N until the e-mail file
# is written; B opens that file, watches the replay, moves a Rebel unit by right-click and ends his
# phases; A opens B's file and watches the replay. Checked: after every read the map the window
# shows is the battle (the same picture as the map view drawn afresh); every replayed phase end
# draws the same map, pixel for pixel, as the writer's own phase end.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init EmailByHand "$@"
person_init

# The rules every run shares.
common_rules() {
    cat <<'SCRIPT'
dialog BlankDialog ok
dialog ReportOKCancelDialog ok
box "OK to advance" ok
box "End of Play-By-E-Mail local control" ok
box "battle replay" yes
box "End of Battle Replay" ok
box "ready to be E-Mailed" ok
box "save the current" no
file Saves/game.bte
snapshots
on start mark started
on readback 1 mark turn
on status "not under your command" mark refused
SCRIPT
}

# run_home <home> <tag> <command line...>: a program of that home on its X server, kept running;
# its output goes to driver-<tag>.out once it has left.
run_home() {
    local home=$1 tag=$2
    shift 2
    common_rules >"$E2E_WORK/$tag.txt"
    [ "$tag" = a1 ] && echo "dialog NewModemDialog ok 101=1" >>"$E2E_WORK/$tag.txt"
    person_start "$home" "$E2E_WORK/$tag.txt" -- "$@"
    wait_for_line "$home/driver.out" "mark started" "$E2E_WAIT" || e2e_fail "$tag did not start"
}

# leave <home> <tag>: File > Exit, as the player leaves; the run's output kept.
leave() {
    person_menu "$1" File Exit
    e2e_wait_exit "$E2E_PID" "$E2E_WAIT" || e2e_fail "$2: File > Exit did not end the program"
    grep -q "^mark refused" "$1/driver.out" && e2e_fail "$2: a command was refused"
    grep '^unscripted\|^error' "$1/driver.out" && e2e_fail "$2: the script did not go as written"
    mv "$1/driver.out" "$1/driver-$2.out"
    rm -f "$1/requests.txt"
}

# opened <home> <tag>: the file was read, its replay watched, and the player's turn has begun.
opened() {
    wait_for_line "$1/driver.out" "mark turn" "$E2E_WAIT" || e2e_fail "$2: the turn did not begin"
    grep -q "^box ok End of Battle Replay" "$1/driver.out" || e2e_fail "$2: no replay was watched"
    sleep 1
    shown_is_drawn "$1" "$2-turn"
}

e2e_home a
home_a=$E2E_HOME
person_display "$home_a"
e2e_home b
home_b=$E2E_HOME
person_display "$home_b"
for home in "$home_a" "$home_b"; do
    e2e_option "$home" blink 0
done

# A: the Union's turn 1, begun, saved in the middle (File > Save) and left; then opened again
# and played on. A replay hides the objectives from the map: both players hide them too (key O)
# while they play, so that each phase end can be compared with its replay.
run_home "$home_a" a1 -e main.scn
person_move "$home_a"
person_menu "$home_a" File Save
wait_for_line "$home_a/driver.out" "file Saves/game.bte" "$E2E_WAIT" || e2e_fail "a1: the battle was not saved"
leave "$home_a" a1
run_home "$home_a" a1-resumed -e -o game.bte
shown_is_drawn "$home_a" a1-resumed
person_objectives "$home_a" 0
person_turn "$home_a" 0 "^box ok (Battle file is ready|End of Play-By-E-Mail)"
leave "$home_a" a1-resumed
cp "$home_a/Saves/game.bte" "$home_b/Saves/game.bte"

# B: the replay of the Union's turn, then the Rebels' turn 1.
run_home "$home_b" b1 -e -o game.bte
opened "$home_b" b1
person_objectives "$home_b" 0
person_turn "$home_b" 1 "^box ok (Battle file is ready|End of Play-By-E-Mail)"
leave "$home_b" b1
cp "$home_b/Saves/game.bte" "$home_a/Saves/game.bte"

# A: the replay of the Rebels' turn.
run_home "$home_a" a2 -e -o game.bte
opened "$home_a" a2
leave "$home_a" a2

# Each phase end a player played draws the same map where it was replayed.
same_snapshots "$home_a" "$home_b" "map-T1-S0-*.png"
same_snapshots "$home_b" "$home_a" "map-T1-S1-*.png"
for home in "$home_a" "$home_b"; do
    show_error_logs "$home"
done
e2e_pass
