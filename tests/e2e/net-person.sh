#!/bin/bash
# Network play as two people play it: a host (Union) and a caller (Rebel), each program on an X
# server of its own, driven only by the mouse and the keyboard through the X server (xdotool). The
# host opens the sample battle and hosts through the Modes menu; the caller joins through the same
# menu, typing his name, the host's address and the key into the program's own dialogs; the two
# chat a line each way; the host moves a Union unit by right-click, a unit fires by right-click in
# fire mode, the caller moves a Rebel unit by right-click, and every phase is ended with Ctrl+N by
# the player who has it. After every phase end both computers' map views (the whole map, as
# File > Snapshot draws it) are the same picture, pixel for pixel, and the same battle.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkByHand "$@"
person_init

e2e_home host
host=$E2E_HOME
person_display "$host"
# The Rebels' 9th Infantry starts three hexes from Kessler's Brigade instead of eight, within its
# rifles' range, so that a shot is there to be fired in the first turn.
scenario=$host/Scenarios/main.scn
sed -i 's/^1 3\.2\.3 32 32 410 0 0 0 0 12 6$/1 3.2.3 32 32 410 0 0 0 0 8 6/' "$scenario"
grep -qx '1 3.2.3 32 32 410 0 0 0 0 8 6' "$scenario" || e2e_fail "the 9th Infantry was not moved"
{
    person_host_rules
    echo 'on chat "Rebels in line" mark heard'
    person_play_rules
    echo 'on status "Remote Control" mark remote'
} >"$E2E_WORK/host.txt"
person_start "$host" "$E2E_WORK/host.txt" -- -l

e2e_home caller
caller=$E2E_HOME
person_display "$caller"
{
    echo 'dialog PlayerDialog person'
    echo 'dialog IPAddressDialog person'
    echo 'dialog KeyDialog person'
    echo 'box "You are the Commander for your side" ok'
    echo 'box "You are now the host computer" ok'
    echo 'on start mark started'
    echo 'on title "Harrow Creek" mark battle'
    echo 'on chat "Union ready" mark heard'
    person_play_rules
    echo 'on status "Remote Control" mark remote'
} >"$E2E_WORK/caller.txt"
person_start "$caller" "$E2E_WORK/caller.txt" -- -l

# The host hosts and opens the sample battle; the caller joins the Rebels ("Play same side as Host
# player" left unticked) and gives the key once he is told he commands his side.
person_network "$host" "$caller"
wait_for_line "$caller/driver.out" "box ok You are the Commander for your side" "$E2E_WAIT" ||
    e2e_fail "the caller was not made the Rebels' Commander"

# A line of chat each way, typed into the chat window and sent with Enter.
person_chat "$caller" "Rebels in line behind the creek"
wait_for_line "$host/driver.out" "mark heard" "$E2E_WAIT" || e2e_fail "the host did not get the caller's line"
person_chat "$host" "Union ready at Millbury"
wait_for_line "$caller/driver.out" "mark heard" "$E2E_WAIT" || e2e_fail "the caller did not get the host's line"
echo "a line of chat went each way"

# The phases, each ended with Ctrl+N by the player who has it: the Union moves a unit in its first
# movement phase, the Rebels move a unit in theirs, and the first player who has a unit that can
# fire at an enemy in view fires once; then both leave.
union_moved=
rebel_moved=
fired=
for ((step = 1; step <= 12; step++)); do
    actor=
    for home in "$host" "$caller"; do
        state=$(person_ask "$home" state state) || e2e_fail "$(basename "$home") gave no state"
        [[ "$state" == *" control 1 "* ]] && actor=$home actor_state=$state
    done
    [ -n "$actor" ] || e2e_fail "nobody has control: $state"
    read -r _ _ turn _ side _ phase _ <<<"$actor_state"
    echo "turn $turn, side $side, phase $phase: $(basename "$actor") has control"
    if [ "$phase" = 0 ] && [ "$side" = 0 ] && [ -z "$union_moved" ]; then
        [ "$actor" = "$host" ] || e2e_fail "the Union's movement is not the host's"
        person_move "$host"
        union_moved=1
    elif [ "$phase" = 0 ] && [ "$side" = 1 ] && [ -z "$rebel_moved" ]; then
        [ "$actor" = "$caller" ] || e2e_fail "the Rebels' movement is not the caller's"
        person_move "$caller"
        rebel_moved=1
    fi
    if [ -z "$fired" ]; then
        person_fire "$actor" && fired=1
    fi
    person_next_phase "$actor" "$host" "$caller"
    [ -n "$rebel_moved" ] && [ -n "$fired" ] && break
done
[ -n "$union_moved" ] && [ -n "$rebel_moved" ] || e2e_fail "the sides did not both move"
[ -n "$fired" ] || e2e_fail "no unit could fire in the phases played"

# Both leave as a player does: File > Exit.
person_menu "$caller" File Exit
person_menu "$host" File Exit
for home in "$host" "$caller"; do
    grep -q "^mark refused" "$home/driver.out" && e2e_fail "$(basename "$home"): a command was refused"
    grep '^unscripted\|^error' "$home/driver.out" | grep -v '^error find fire' &&
        e2e_fail "$(basename "$home"): the script did not go as written"
    show_error_logs "$home"
    check_no_refusal "$home"
done

# Every phase end: the same battle and the same picture of the map on both computers.
mapfile -t shots < <(awk '$1 == "snapshot" { print $3 }' "$host/driver.out")
[ "${#shots[@]}" -eq "$(phase_count "$host/driver.out")" ] || e2e_fail "a phase end drew no snapshot"
for shot in "${shots[@]}"; do
    name=$(basename "$shot")
    theirs="$caller/shots/$name"
    [ -f "$theirs" ] || e2e_fail "the caller drew no $name"
    diff=$(same_pictures "$shot" "$theirs") || {
        cp "$shot" "$host/shots/host-$name"
        e2e_fail "$name: the two maps differ: $diff"
    }
    battle=${name#map-}
    compare_battles "$host/Logs/phase-${battle%.png}.btl" "$caller/Logs/phase-${battle%.png}.btl" "$host" ||
        e2e_fail "the battles differ after ${battle%.png}"
    echo "$name: the same map and battle on both computers"
done
e2e_pass
