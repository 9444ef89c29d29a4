#!/bin/bash
# A stranger in a network game. A host (Union) and a caller (Rebels), each program on an X server
# of its own and driven only by the mouse and the keyboard (xdotool), play the sample battle's
# first turn twice, with the same dice: once alone, and once while a stranger (e2e_stranger) who
# joined the host's side tries what he may not do: he ends the host's turn three times, moves the
# Rebels' 9th Infantry and removes it, sends the battle at turn 11, joins again for the Rebels and
# warns of the turn timer, then takes every seat he can from another address. In both games the
# host moves a Union unit and the caller a Rebel unit by right-click, and every phase is ended with
# Ctrl+N by the player who has it. The host refuses and logs each of the stranger's messages, the
# other address holds four seats, and at every phase end of the second game both computers hold
# the battle and draw the map of the first game, pixel for pixel.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkStranger "$@"
person_init
stranger_program=${E2E_STRANGER:?the stranger client (E2E_STRANGER) is not given}
export ZRK_DRIVER_SEED=1863

# play <tag> <with stranger: 0 or 1>: one game in the homes host-<tag> and caller-<tag>.
play() {
    local tag=$1 with_stranger=$2 host caller port
    e2e_home "host-$tag"
    host=$E2E_HOME
    person_display "$host"
    {
        person_host_rules
        person_play_rules
    } >"$E2E_WORK/host-$tag.txt"
    # Log level 2: the joins are logged with the ids the session gave.
    person_start "$host" "$E2E_WORK/host-$tag.txt" -- -l -L2

    e2e_home "caller-$tag"
    caller=$E2E_HOME
    person_display "$caller"
    {
        person_caller_rules
        person_play_rules
    } >"$E2E_WORK/caller-$tag.txt"
    person_start "$caller" "$E2E_WORK/caller-$tag.txt" -- -l

    person_network "$host" "$caller"
    port=$PERSON_PORT

    if [ "$with_stranger" = 1 ]; then
        # The stranger builds his texts from the battle the host holds as it opened.
        printf 'write Logs/opened.btl\n' >>"$host/requests.txt"
        wait_for_file "$host/Logs/opened.btl" "$E2E_WAIT" || e2e_fail "the host wrote no battle"
        mkfifo "$E2E_WORK/stranger.in"
        "$stranger_program" "$host" "$port" "$host/Logs/opened.btl" "$old_join" \
            <"$E2E_WORK/stranger.in" >"$E2E_WORK/stranger.out" 2>&1 &
        E2E_PIDS+=("$!")
        # Held open until the end: the stranger keeps his seats as long as it is.
        exec 7>"$E2E_WORK/stranger.in"
        wait_for_line "$E2E_WORK/stranger.out" "done" "$E2E_WAIT" || {
            cat "$E2E_WORK/stranger.out"
            e2e_fail "the stranger did not get through his attempts"
        }
        cat "$E2E_WORK/stranger.out"
        grep -qx "seats 4 of 31" "$E2E_WORK/stranger.out" ||
            e2e_fail "the other address did not hold exactly four seats"
        local id code
        id=$(awk '$1 == "joined" { print $2 }' "$E2E_WORK/stranger.out")
        for code in p x g s e z; do
            wait_for_line "$host/Logs/error.log" "message '$code' from player $id refused" "$E2E_WAIT" ||
                e2e_fail "the host did not refuse the stranger's '$code'"
        done
        [ "$(grep -c "message 'p' from player $id refused" "$host/Logs/error.log")" -eq 3 ] ||
            e2e_fail "the host did not refuse each of the stranger's three advances"
        wait_for_line "$host/Logs/error.log" "refused: it names another player's id" "$E2E_WAIT" ||
            e2e_fail "the host took the join played back from the first game"
        grep "refused" "$host/Logs/error.log" | grep -v "from player $id refused" |
            grep -v "refused: it names another player's id" &&
            e2e_fail "the host refused a message of someone else"
        echo "the host refused each of the stranger's messages"
    fi

    # The phases, each ended with Ctrl+N by the player who has it, until the Rebels have moved a
    # unit and ended their phase.
    local union_moved= rebel_moved= step actor actor_state home
    for ((step = 1; step <= 10; step++)); do
        actor=
        for home in "$host" "$caller"; do
            state=$(person_ask "$home" state state) || e2e_fail "$(basename "$home") gave no state"
            [[ "$state" == *" control 1 "* ]] && actor=$home actor_state=$state
        done
        [ -n "$actor" ] || e2e_fail "nobody has control: $state"
        read -r _ _ turn _ side _ phase _ <<<"$actor_state"
        echo "$tag: turn $turn, side $side, phase $phase: $(basename "$actor") has control"
        [[ "$actor_state" == *" turn 1 "* ]] || e2e_fail "the battle left turn 1: $actor_state"
        if [ "$phase" = 0 ] && [ "$side" = 0 ] && [ -z "$union_moved" ]; then
            [ "$actor" = "$host" ] || e2e_fail "the Union's movement is not the host's"
            person_move "$host"
            union_moved=1
        elif [ "$phase" = 0 ] && [ "$side" = 1 ] && [ -z "$rebel_moved" ]; then
            [ "$actor" = "$caller" ] || e2e_fail "the Rebels' movement is not the caller's"
            person_move "$caller"
            rebel_moved=1
        fi
        person_next_phase "$actor" "$host" "$caller"
        [ -n "$rebel_moved" ] && break
    done
    [ -n "$union_moved" ] && [ -n "$rebel_moved" ] || e2e_fail "the sides did not both move"

    person_menu "$caller" File Exit
    person_menu "$host" File Exit
    [ "$with_stranger" = 1 ] && exec 7>&-
    for home in "$host" "$caller"; do
        grep -q "^mark refused" "$home/driver.out" && e2e_fail "$(basename "$home"): a command was refused"
        grep '^unscripted\|^error' "$home/driver.out" && e2e_fail "$(basename "$home"): the script did not go as written"
        show_error_logs "$home"
    done
    check_no_refusal "$caller"
    same_snapshots "$host" "$caller" 'map-*.png'
}

play alone 0
# The caller's join of the first game, as its bytes went out then, for the stranger to play back.
caller_id=$(sed -n "s/.*player joined: 'Lockwood' (\([0-9]*\)).*/\1/p" "$E2E_WORK/host-alone/Logs/engine.log" | head -1)
[ -n "$caller_id" ] || e2e_fail "the first game's host logged no join of the caller"
old_join="e$caller_id 1 Lockwood"
play stranger 1

# The second game's phase ends are the first game's, on each computer: the same battles, the same
# maps.
alone_host=$E2E_WORK/host-alone
for who in host caller; do
    first=$E2E_WORK/$who-alone
    second=$E2E_WORK/$who-stranger
    [ "$(phase_count "$first/driver.out")" -eq "$(phase_count "$second/driver.out")" ] ||
        e2e_fail "$who ended another number of phases with the stranger"
    while read -r _ _ file _; do
        compare_battles "$first/$file" "$second/$file" "$alone_host" ||
            e2e_fail "$who: the battle after $(basename "$file") is not the one played without the stranger"
    done < <(grep '^phase ' "$second/driver.out")
    same_snapshots "$first" "$second" 'map-*.png'
done
e2e_pass
