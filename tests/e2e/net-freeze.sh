#!/bin/bash
# Network play with a computer that stands still. Three people play the sample battle by hand,
# each program on an X server of its own, driven only by the mouse and the keyboard (xdotool): the
# host (started "zrk -h main.scn", the Union's Commander), Alpha (started "zrk -c", the Rebels'
# Commander) and Bravo (started "zrk -c", a second Union player, given Kessler's Brigade in the
# host's Multi-Player Dialog). Bravo's program is stopped (SIGSTOP) and goes on later (SIGCONT),
# as a computer that hangs for a while.
#
# FREEZE_PART=word (the default): Bravo stands still 15 s while the host ends the Union's movement;
# the host ends it without his word after 10 s. Once Bravo goes on his status line says "The phase
# has ended without your word", and keeps saying it. Then nine phases more; the host's program
# ends, Alpha hosts and says again the words he took: Bravo's log and status line take the old
# phase end for no news.
# FREEZE_PART=host: Bravo stands still 63 s, long enough for the host to drop him; once he goes on
# he hosts a session of his own and is told so once.
# FREEZE_PART=stall: once he holds Kessler's Brigade, Bravo stands still 24 s, three times, each
# begun at another moment after the last phase end (a busy machine, a laptop suspended and woken):
# he keeps his seat every time, and the next phase ends with his word on all three computers, the
# same battle on each.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkFreeze "$@"
person_init
part=${FREEZE_PART:-word}

say() { echo "$(date +%T) $*"; }

# What the players were told against what they should have been: every fault is said, and the
# run fails at its end, so that one run shows them all.
faults=()
fault() {
    say "FAULT: $*"
    faults+=("$*")
}
finish() {
    keep
    ((${#faults[@]} == 0)) || e2e_fail "${#faults[@]} fault(s): ${faults[*]}"
    e2e_pass
}

# The shots, driver output and logs of every home, kept in FREEZE_KEEP when it is set.
keep() {
    local home
    [ -n "${FREEZE_KEEP:-}" ] || return 0
    for home in "${E2E_HOMES[@]}"; do
        mkdir -p "$FREEZE_KEEP/$(basename "$home")"
        cp -r "$home/shots" "$home/Logs" "$home/driver.out" "$FREEZE_KEEP/$(basename "$home")/" 2>/dev/null
    done
}

# The status line of a home, from the driver's answer.
status_line() {
    local line
    line=$(person_ask "$1" current current) || e2e_fail "$(basename "$1") gave no status"
    echo "${line#* status }"
}

# The main window of a home grabbed from its X server (shots/<name>.png), and its status bar
# alone (shots/<name>-status.png).
grab() {
    local home=$1 name=$2 line size
    line=$(person_ask "$home" "shot $name" "shot $name") || e2e_fail "$(basename "$home"): no grab $name"
    size=$(awk '{ print $4 }' <<<"$line")
    convert "$home/shots/$name.png" -gravity South -crop "${size%x*}x40+0+0" +repage \
        "$home/shots/$name-status.png"
    say "$(basename "$home"): grabbed $name ($size)"
}

# box_reader <home>: the player reads each box of the session left up for him a few seconds (it is
# grabbed into shots/box-<n>.png meanwhile), then closes it with Return; each box read is said.
box_reader() {
    local home=$1 seen=0 line id n=0 lines
    while :; do
        mapfile -t lines < <(grep '^box person ' "$home/driver.out" 2>/dev/null)
        while [ "$seen" -lt "${#lines[@]}" ]; do
            line=${lines[$seen]}
            seen=$((seen + 1))
            read -r _ _ id _ <<<"$line"
            sleep 3
            n=$((n + 1))
            import -display "${PERSON_DISPLAY[$home]}" -window "$id" "$home/shots/box-$n.png" 2>/dev/null
            person_xdo "$home" windowfocus --sync "$id"
            person_xdo "$home" key Return
            say "$(basename "$home") read and closed box $n: ${line#box person * }"
        done
        sleep 0.2
    done
}

player_rules() {
    person_play_rules
    echo 'on shown MultiDialog place "Multi-Player" 760 120'
    echo 'box "You are now the host computer" ok'
    echo 'box "You are the Commander for your side" ok'
}

# Alpha joins first: he hosts once the host is gone.
person_host_and_alpha player_rules

bravo_rules() {
    # He reads the boxes of the session as a person does, each up until he closes it.
    echo 'box "has left the game" person'
    echo 'box "You are now the host computer" person'
    echo 'box "You are the Commander for your side" person'
    player_rules
}
person_bravo_start bravo_rules
box_reader "$bravo" &
E2E_PIDS+=("$!")
person_bravo_join "127.0.0.1:$port"
say "three players in the game"

if [ "$part" = host ]; then
    before=$(grep -c "^box ok You are now the host computer" "$bravo/driver.out")
    kill -STOP "$bravo_pid"
    stopped=$SECONDS
    say "Bravo's program stopped"
    wait_for_line "$host/driver.out" "box ok Player 'Bravo' has left the game" "$E2E_WAIT" ||
        e2e_fail "the host did not drop Bravo"
    say "the host dropped Bravo $((SECONDS - stopped)) s after he stopped"
    wait_for_line "$alpha/driver.out" "box ok Player 'Bravo' has left the game" "$E2E_WAIT" ||
        e2e_fail "Alpha was not told that Bravo left"
    grab "$host" host-bravo-dropped
    sleep $((63 - (SECONDS - stopped) > 0 ? 63 - (SECONDS - stopped) : 0))
    kill -CONT "$bravo_pid"
    say "Bravo's program goes on, $((SECONDS - stopped)) s after it stopped"
    wait_for_line "$bravo/driver.out" "box ok You are now the host computer" "$E2E_WAIT" ||
        e2e_fail "Bravo was not made the host"
    # The boxes that came with it are read and closed, a few seconds each.
    sleep 15
    grab "$bravo" bravo-host
    told=$(($(grep -c "^box ok You are now the host computer" "$bravo/driver.out") - before))
    say "Bravo was told $told time(s) that he hosts; his boxes:"
    grep '^box ' "$bravo/driver.out"
    grep -i "host\|left\|dropp" "$bravo/Logs/engine.log" | tail -20
    show_error_logs "$bravo"
    [ "$told" -eq 1 ] || fault "Bravo was told $told times that he hosts"
    finish
fi

# The host gives Bravo Kessler's Brigade: his row of the Union's players, the brigade in the
# Union's organisations, "Assign".
person_assign "$host" "Kessler's Brigade"
wait_for_line "$bravo/driver.out" "box ok Your org assignments have been changed" "$E2E_WAIT" ||
    e2e_fail "Bravo was not told of his brigade"
state=$(person_ask "$host" state state) || e2e_fail "no state"
[[ "$state" == *" turn 1 side 0 phase 0 control 1 "* ]] || e2e_fail "not the Union's first movement: $state"
say "Bravo holds Kessler's Brigade; the Union moves"

if [ "$part" = stall ]; then
    for round in 1 2 3; do
        # Each stall begins at another moment after the phase end, the last frames Bravo's
        # computer sent: 1.3 s, 4.6 s and 7.9 s later (by then a quiet link has been pinged).
        sleep "$((round * 3 - 2)).$((round * 3))"
        kill -STOP "$bravo_pid"
        stopped=$(date +%s.%N)
        say "round $round: Bravo's program stopped"
        sleep 24
        kill -CONT "$bravo_pid"
        say "round $round: Bravo's program goes on, $(awk -v a="$stopped" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after it stopped"
        # The host looks for silent links every 5 s: a drop for this stall would have come by now.
        sleep 12
        for home in "$host" "$alpha"; do
            grep -q "Player 'Bravo' has left the game" "$home/driver.out" &&
                fault "round $round: $(basename "$home") was told Bravo left"
        done
        grep -qs "went silent" "$host"/Logs/*rror* && fault "round $round: the host took Bravo for silent"
        grep -qs "Lost the link to the host" "$bravo"/Logs/*rror* && fault "round $round: Bravo lost the host"
        state=$(person_ask "$host" state state) || e2e_fail "the host gave no state"
        read -r _ _ turn _ side _ phase _ <<<"$state"
        actor=$([ "$side" = 0 ] && echo "$host" || echo "$alpha")
        before=$(phase_count "$host/driver.out")
        person_next_phase "$actor" "$host" "$alpha" "$bravo"
        label=$(grep '^phase ' "$host/driver.out" | sed -n "$((before + 1))p" | awk '{ print $3 }')
        say "round $round: turn $turn, side $side, phase $phase ended by $(basename "$actor") on all three ($label)"
        for home in "$alpha" "$bravo"; do
            [ -f "$home/$label" ] || { fault "$(basename "$home") wrote no $label"; continue; }
            compare_battles "$host/$label" "$home/$label" "$host" ||
                fault "round $round: $(basename "$home")'s battle differs at $label"
        done
    done
    grab "$host" host-after-stalls
    grab "$bravo" bravo-after-stalls
    # The map each computer drew at each of those phase ends: the same picture on all three.
    for home in "$alpha" "$bravo"; do
        same_snapshots "$host" "$home" "map-T*.png"
    done
    for home in "$host" "$alpha" "$bravo"; do
        show_error_logs "$home"
        grep -qs "without player" "$home"/Logs/*rror* && fault "$(basename "$home"): a phase ended without a player"
        grep '^unscripted\|^error' "$home/driver.out" && fault "$(basename "$home"): the script did not go as written"
    done
    finish
fi

# Bravo's computer stands still; the host ends the Union's movement with Ctrl+N.
kill -STOP "$bravo_pid"
stopped=$SECONDS
say "Bravo's program stopped"
before_host=$(phase_count "$host/driver.out")
before_alpha=$(phase_count "$alpha/driver.out")
person_deselect "$host"
person_key "$host" ctrl+n
say "the host pressed Ctrl+N; host: $(status_line "$host")"
deadline=$((SECONDS + E2E_WAIT))
while [ "$(phase_count "$host/driver.out")" -le "$before_host" ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the host did not end the phase without Bravo"
    sleep 0.1
done
say "the host ended the phase $((SECONDS - stopped)) s after Bravo stopped"
wait_for_regex "$alpha/driver.out" "^phase " "$E2E_WAIT" || e2e_fail "Alpha did not end the phase"
sleep 2
say "host: $(status_line "$host")"
say "alpha: $(status_line "$alpha")"
grab "$host" host-without-bravo
grab "$alpha" alpha-without-bravo
sleep $((15 - (SECONDS - stopped) > 0 ? 15 - (SECONDS - stopped) : 0))
kill -CONT "$bravo_pid"
say "Bravo's program goes on, $((SECONDS - stopped)) s after it stopped"
deadline=$((SECONDS + E2E_WAIT))
while [ "$(phase_count "$bravo/driver.out")" -lt 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "Bravo did not end the phase"
    sleep 0.1
done
sleep 2
status=$(status_line "$bravo")
say "bravo: $status"
grab "$bravo" bravo-resumed
sleep 5
later=$(status_line "$bravo")
say "bravo, 5 s later: $later"
[ "$status" = "The phase has ended without your word" ] || fault "Bravo's status line: $status"
[ "$later" = "$status" ] || fault "Bravo's status line changed: $later"

# Nine phases more, each ended with Ctrl+N by the Commander of the side to move.
for ((step = 1; step <= 9; step++)); do
    state=$(person_ask "$host" state state) || e2e_fail "the host gave no state"
    read -r _ _ turn _ side _ phase _ <<<"$state"
    actor=$([ "$side" = 0 ] && echo "$host" || echo "$alpha")
    say "turn $turn, side $side, phase $phase: $(basename "$actor") ends it"
    person_next_phase "$actor" "$host" "$alpha" "$bravo"
done
words=$(grep -c "ended by the host without player" "$bravo"/Logs/*rror* 2>/dev/null | awk -F: '{ s += $NF } END { print s + 0 }')
say "Bravo's error log holds $words line(s) of a phase ended without someone's word"

# The host's program ends; Alpha hosts and says again the words he took.
heard=$(grep -cE "from [0-9]+: Q" "$bravo/Logs/engine.log")
kill -KILL "$host_pid"
wait "$host_pid" 2>/dev/null
say "the host's program was killed"
wait_for_line "$alpha/driver.out" "box ok You are now the host computer" "$E2E_WAIT" ||
    e2e_fail "Alpha was not made the host"
say "Alpha hosts"
# Taken once the boxes of the session before them are closed.
wait_more "$bravo/Logs/engine.log" "from [0-9]+: Q" "$heard" "$E2E_WAIT" || e2e_fail "Bravo never had Alpha's words again"
say "Bravo had Alpha's words again: $(grep -E "from [0-9]+: Q" "$bravo/Logs/engine.log" | tail -1 | sed 's/.*ApplyInbound(), //')"
sleep 3
status=$(status_line "$bravo")
say "bravo: $status"
grab "$bravo" bravo-after-new-host
again=$(grep -c "ended by the host without player" "$bravo"/Logs/*rror* 2>/dev/null | awk -F: '{ s += $NF } END { print s + 0 }')
show_error_logs "$bravo"
show_error_logs "$alpha"
[ "$again" -eq "$words" ] || fault "Bravo's log took an old phase end for new: $again lines, $words before"
[ "$status" != "The phase has ended without your word" ] || fault "Bravo was told again"
for home in "$alpha" "$bravo"; do
    grep '^unscripted\|^error' "$home/driver.out" && e2e_fail "$(basename "$home"): the script did not go as written"
done
finish
