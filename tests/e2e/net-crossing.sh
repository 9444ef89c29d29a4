#!/bin/bash
# A move that crosses its Commander's phase end. Three people play the sample battle by hand, each
# program on an X server of its own, driven only by the mouse and the keyboard (xdotool): the host
# (the Union's Commander), a second Union player and the Rebels' Commander. The host gives the
# second Union player Kessler's Brigade in the Multi-Player Dialog. The second Union player's link
# to the host runs through a relay (e2e_proxy) that can hold what he sends, as a slow network
# would: he moves one of his units by right-click, the Rebels' computer has the move, and the host
# ends the Union's movement with Ctrl+N before the move has reached him. The two other computers
# end the phase; the host says it waits for the others and waits until the relay lets the second
# player's messages through, then ends the phase with the move in it. At every phase end the three
# computers hold the same battle, and nobody's message was refused.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkCrossing "$@"
person_init
proxy_program=${E2E_PROXY:?the relay (E2E_PROXY) is not given}

# The rules of every player's driver: the players' dialog moved off the map when it shows.
player_rules() {
    person_play_rules
    echo 'on shown MultiDialog place "Multi-Player" 760 120'
}

e2e_home host
host=$E2E_HOME
person_display "$host"
{
    person_host_rules
    player_rules
} >"$E2E_WORK/host.txt"
person_start "$host" "$E2E_WORK/host.txt" -- -l

e2e_home rebel
rebel=$E2E_HOME
person_display "$rebel"
{
    person_caller_rules
    player_rules
} >"$E2E_WORK/rebel.txt"
person_start "$rebel" "$E2E_WORK/rebel.txt" -- -l

# The host hosts and opens the battle; the Rebels' Commander joins and gives the key.
person_network "$host" "$rebel"
port=$PERSON_PORT

# The second Union player reaches the host through the relay.
mkfifo "$E2E_WORK/proxy.in"
"$proxy_program" "$port" <"$E2E_WORK/proxy.in" >"$E2E_WORK/proxy.out" 2>&1 &
E2E_PIDS+=("$!")
exec 7>"$E2E_WORK/proxy.in"
wait_for_regex "$E2E_WORK/proxy.out" '^listening [0-9]+$' "$E2E_WAIT" || e2e_fail "the relay does not listen"
relay=$(awk '/^listening/ { print $2 }' "$E2E_WORK/proxy.out")
relay_says() {
    echo "$1" >&7
    wait_for_line "$E2E_WORK/proxy.out" "$2" "$E2E_WAIT" || e2e_fail "the relay did not answer $1"
}

e2e_home union
union=$E2E_HOME
person_display "$union"
{
    echo 'dialog PlayerDialog person'
    echo 'dialog IPAddressDialog person'
    echo 'box "Your org assignments have been changed" ok'
    echo 'on start mark started'
    echo 'on title "Harrow Creek" mark battle'
    player_rules
} >"$E2E_WORK/union.txt"
person_start "$union" "$E2E_WORK/union.txt" -- -l
wait_for_line "$union/driver.out" "mark started" "$E2E_WAIT" || e2e_fail "the second Union player did not start"
person_menu "$union" Modes "Direct-Play Caller"
# His name, then "Play same side as Host player" ticked (the box after the name).
person_dialog "$union" PlayerDialog Ashby Tab space Return
person_dialog "$union" IPAddressDialog "127.0.0.1:$relay"
wait_for_line "$union/driver.out" "mark battle" "$E2E_WAIT" || e2e_fail "the second Union player did not get the battle"

# The host gives him Kessler's Brigade: his row of the Union's players, the brigade in the Union's
# organisations, "Assign".
person_assign "$host" "Kessler's Brigade"
wait_for_line "$union/driver.out" "box ok Your org assignments have been changed" "$E2E_WAIT" ||
    e2e_fail "the second Union player was not told of his brigade"

state=$(person_ask "$union" state state) || e2e_fail "no state"
[[ "$state" == *" turn 1 side 0 phase 0 control 1 "* ]] ||
    e2e_fail "not the Union's first movement with the second player acting: $state"

# He moves one of his units while the relay holds what he sends to the host.
relay_says hold held
line=$(person_ask "$union" "find move" move) || e2e_fail "the second Union player has no unit to move"
read -r _ fx fy tx ty <<<"$line"
person_move "$union"
deadline=$((SECONDS + E2E_WAIT))
until line=$(person_ask "$rebel" "count $tx $ty" count) && read -r _ _ _ units _ <<<"$line" &&
    [ "$units" -ge 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the Rebels' computer did not get the move"
    sleep 0.2
done
line=$(person_ask "$host" "count $tx $ty" count) || e2e_fail "no count on the host"
read -r _ _ _ units _ <<<"$line"
[ "$units" -eq 0 ] || e2e_fail "the move reached the host through the held relay"
echo "the move of $fx,$fy to $tx,$ty is on the Rebels' computer, not yet on the host's"

# The host ends the Union's movement now: the others end it, the host waits for the second player.
before_host=$(phase_count "$host/driver.out")
before_union=$(phase_count "$union/driver.out")
before_rebel=$(phase_count "$rebel/driver.out")
person_deselect "$host"
person_key "$host" ctrl+n
for home in "$union" "$rebel"; do
    deadline=$((SECONDS + E2E_WAIT))
    before=$([ "$home" = "$union" ] && echo "$before_union" || echo "$before_rebel")
    while [ "$(phase_count "$home/driver.out")" -le "$before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$(basename "$home") did not end the phase"
        sleep 0.1
    done
done
line=$(person_ask "$host" current current) || e2e_fail "the host gave no status"
[[ "$line" == *"status Waiting for the other players to end the phase"* ]] ||
    e2e_fail "the host does not say it waits: $line"
[ "$(phase_count "$host/driver.out")" -eq "$before_host" ] ||
    e2e_fail "the host ended the phase before the second player's move reached it"
echo "the host waits for the second Union player"

relay_says release released
deadline=$((SECONDS + E2E_WAIT))
while [ "$(phase_count "$host/driver.out")" -le "$before_host" ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the host did not end the phase once the move came"
    sleep 0.1
done
echo "the host ended the phase with the move in it"

# Three phases more, each ended with Ctrl+N by the player who has it.
for ((step = 1; step <= 3; step++)); do
    actor=
    for home in "$host" "$rebel"; do
        state=$(person_ask "$home" state state) || e2e_fail "$(basename "$home") gave no state"
        [[ "$state" == *" control 1 "* ]] && actor=$home
    done
    [ -n "$actor" ] || e2e_fail "no Commander has control: $state"
    person_next_phase "$actor" "$host" "$rebel" "$union"
done

person_menu "$union" File Exit
person_menu "$rebel" File Exit
person_menu "$host" File Exit
exec 7>&-
for home in "$host" "$rebel" "$union"; do
    grep '^unscripted\|^error' "$home/driver.out" && e2e_fail "$(basename "$home"): the script did not go as written"
    show_error_logs "$home"
    check_no_refusal "$home"
done

# Every phase end the same battle on the three computers.
for home in "$rebel" "$union"; do
    [ "$(phase_count "$home/driver.out")" -eq "$(phase_count "$host/driver.out")" ] ||
        e2e_fail "$(basename "$home") ended another number of phases than the host"
    while read -r _ _ file _; do
        compare_battles "$host/$file" "$home/$file" "$host" ||
            e2e_fail "$(basename "$home"): the battle after $(basename "$file") is not the host's"
    done < <(grep '^phase ' "$host/driver.out")
done
echo "the three computers held the same battle at each of $(phase_count "$host/driver.out") phase ends"
e2e_pass
