#!/bin/bash
# Network play with a box left up. Three people play the sample battle by hand, each program on an
# X server of its own, driven only by the mouse and the keyboard (xdotool): the host (started
# "zrk -h main.scn", the Union's Commander), Alpha (started "zrk -c", the Rebels' Commander) and
# Bravo (started "zrk -c", a second Union player, given Kessler's Brigade in the host's Multi-Player
# Dialog). They play to the Union's second movement; Bravo's phase box of it comes with Alpha's
# advance, and he leaves it up 20 s. Meanwhile the host moves a unit, says a line of chat and ends
# the phase with Ctrl+N.
#
# The phase must end on the host and on Alpha at once, well within the host's 10 s wait for a
# word, with Bravo's word; Bravo's chat window shows the host's line while his box is up. Once he
# closes it his computer ends the same phase with the same battle, and nobody is told that a phase
# ended without a player's word. Every step is printed with its time; FAULT lines name what went
# wrong, and the run fails at its end. BOX_KEEP=<folder> keeps the homes' shots, driver output and
# logs of a passing run.
#
# BOX_PART=key or BOX_PART=join (E2E_STRANGER_WAYS gives the program): a scripted stranger
# (e2e_stranger_ways <port> say) joins the Union as well, holding nothing, and once Bravo's box is
# up, before the host moves, he gives a network key to everyone, or joins again for the Rebels. The
# host takes the key (and says so in a box) or refuses the join; on Bravo, who does not host,
# neither does anything, and the phase must end as above.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkBox "$@"
person_init
part=${BOX_PART:-}
case "$part" in
"") ;;
key | join) ways=${E2E_STRANGER_WAYS:?the stranger (E2E_STRANGER_WAYS) is not given} ;;
*) e2e_fail "no part $part" ;;
esac

# How long Bravo leaves his box up; the host's wait for a word.
BOX_UP=20
HOST_BOUND=10

say() { echo "$(date +%T.%3N) $*"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

faults=()
fault() {
    say "FAULT: $*"
    faults+=("$*")
}
keep() {
    local home
    [ -n "${BOX_KEEP:-}" ] || return 0
    for home in "${E2E_HOMES[@]}"; do
        mkdir -p "$BOX_KEEP/$(basename "$home")"
        cp -r "$home/shots" "$home/Logs" "$home"/*.out "$BOX_KEEP/$(basename "$home")/" 2>/dev/null
    done
}

# The status line of a home, from the driver's answer.
status_line() {
    local line
    line=$(person_ask "$1" current current) || e2e_fail "$(basename "$1") gave no status"
    echo "${line#* status }"
}

# wait_phase <home> <count before>: waits for that home's next phase end; prints its time.
wait_phase() {
    local deadline=$((SECONDS + E2E_WAIT))
    while [ "$(phase_count "$1/driver.out")" -le "$2" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$(basename "$1") ended no phase"
        sleep 0.05
    done
    now
}

player_rules() {
    person_play_rules
    echo 'on shown MultiDialog place "Multi-Player" 760 120'
    echo 'box "You are the Commander for your side" ok'
}

person_host_and_alpha player_rules

bravo_rules() {
    # His phase boxes: the battle's first, the Union's melee, then the Union's second movement,
    # which he leaves up for the test's keys; every later one he closes at once.
    player_rules
    echo 'dialog BlankDialog ok'
    echo 'dialog BlankDialog person'
    echo 'dialog BlankDialog ok'
}
person_bravo_start bravo_rules
person_bravo_join "127.0.0.1:$port"
person_assign "$host" "Kessler's Brigade"
wait_for_line "$bravo/driver.out" "box ok Your org assignments have been changed" "$E2E_WAIT" ||
    e2e_fail "Bravo was not told of his brigade"
say "three players in the game; Bravo holds Kessler's Brigade"

stranger_out=$E2E_WORK/stranger.out
if [ -n "$part" ]; then
    mkfifo "$E2E_WORK/stranger.in"
    "$ways" "$port" say <"$E2E_WORK/stranger.in" >"$stranger_out" 2>&1 &
    E2E_PIDS+=("$!")
    exec 7>"$E2E_WORK/stranger.in"
    wait_for_line "$stranger_out" "listed" "$E2E_WAIT" || {
        cat "$stranger_out"
        e2e_fail "the host did not list the stranger"
    }
    stranger_id=$(awk '$1 == "joined" { print $2; exit }' "$stranger_out")
    say "the stranger joined the Union as player $stranger_id"
fi

# The Union's movement and melee (the host), the Rebels' (Alpha): each phase ends on all three.
for actor in "$host" "$host" "$alpha" "$alpha"; do
    state=$(person_ask "$host" state state) || e2e_fail "the host gave no state"
    read -r _ _ turn _ side _ phase _ <<<"$state"
    say "turn $turn, side $side, phase $phase: $(basename "$actor") ends it"
    [ "$actor" = "$alpha" ] || [ "$(grep -c '^dialog BlankDialog person' "$bravo/driver.out")" -eq 0 ] ||
        e2e_fail "Bravo's box came too early"
    person_next_phase "$actor" "$host" "$alpha" "$bravo"
done

# Alpha's advance has brought Bravo's phase box of the Union's second movement: he leaves it up.
wait_for_regex "$bravo/driver.out" "^dialog BlankDialog person " "$E2E_WAIT" ||
    e2e_fail "Bravo's phase box of the Union's movement did not come"
box_up=$(now)
box=$(grep "^dialog BlankDialog person " "$bravo/driver.out" | tail -1)
box=${box##* }
state=$(person_ask "$host" state state) || e2e_fail "the host gave no state"
read -r _ _ turn _ side _ phase _ <<<"$state"
say "Bravo's phase box is up (turn $turn, side $side, phase $phase) and stays up ${BOX_UP} s"
[ "$side" = 0 ] && [ "$phase" = 0 ] || e2e_fail "not the Union's movement: $state"
sleep 1
person_ask "$bravo" "shotwin Comm bravo-comm-before" "shot bravo-comm-before" >/dev/null ||
    e2e_fail "no grab of Bravo's chat window"

if [ -n "$part" ]; then
    if [ "$part" = key ]; then text="kford"; else text="e$stranger_id 1 Stranger"; fi
    keys_before=$(grep -c "New encryption key has been received" "$host/driver.out")
    echo "$text" >&7
    wait_for_line "$stranger_out" "said $text" "$E2E_WAIT" || e2e_fail "the stranger did not say \"$text\""
    said=$(now)
    say "the stranger said \"$text\", $(since "$box_up" "$said") s after Bravo's box came up"
    sleep 1
fi
person_move "$host"
line="Bravo, hold the ford"
person_chat "$host" "$line"
say "the host moved a unit and said \"$line\""
before_host=$(phase_count "$host/driver.out")
before_alpha=$(phase_count "$alpha/driver.out")
before_bravo=$(phase_count "$bravo/driver.out")
person_deselect "$host"
person_key "$host" ctrl+n
pressed=$(now)
say "the host pressed Ctrl+N, $(since "$box_up" "$pressed") s after Bravo's box came up"
host_ended=$(wait_phase "$host" "$before_host")
say "the host ended the phase $(since "$pressed" "$host_ended") s after Ctrl+N"
alpha_ended=$(wait_phase "$alpha" "$before_alpha")
say "Alpha ended the phase $(since "$pressed" "$alpha_ended") s after Ctrl+N"
# At once: well within the host's wait, which it waits out only for a word that does not come.
awk -v d="$(since "$pressed" "$host_ended")" -v b="$HOST_BOUND" 'BEGIN { exit !(d < b / 2) }' ||
    fault "the host ended the phase only after $(since "$pressed" "$host_ended") s"
[ "$(phase_count "$bravo/driver.out")" -eq "$before_bravo" ] || fault "Bravo's phase ended under his box"
grep -q "the word said at once" "$bravo/Logs/engine.log" || fault "Bravo's log says no word at once"
say "bravo's log: $(grep -m1 "the word said at once" "$bravo/Logs/engine.log")"
sleep 1
person_ask "$bravo" "shotwin Comm bravo-comm-under-box" "shot bravo-comm-under-box" >/dev/null ||
    e2e_fail "no grab of Bravo's chat window"
person_ask "$bravo" "shotscreen bravo-box-up" "shot bravo-box-up" >/dev/null ||
    e2e_fail "no grab of Bravo's screen"
same_pictures "$bravo/shots/bravo-comm-before.png" "$bravo/shots/bravo-comm-under-box.png" >/dev/null &&
    fault "Bravo's chat window did not change under his box"
say "bravo, under his box: $(status_line "$bravo")"

# Bravo reads on, then closes his box with Return.
sleep "$(awk -v up="$box_up" -v now="$(now)" -v s="$BOX_UP" 'BEGIN { w = up + s - now; print (w > 0 ? w : 0) }')"
person_xdo "$bravo" windowfocus --sync "$box"
person_xdo "$bravo" key Return
closed=$(now)
say "Bravo closed his box, $(since "$box_up" "$closed") s after it came up"
bravo_ended=$(wait_phase "$bravo" "$before_bravo")
say "Bravo ended the phase $(since "$closed" "$bravo_ended") s after he closed his box"
sleep 2
status=$(status_line "$bravo")
say "bravo: $status"
person_ask "$bravo" "shot bravo-after" "shot bravo-after" >/dev/null || e2e_fail "no grab of Bravo's window"
person_ask "$host" "shot host-after" "shot host-after" >/dev/null || e2e_fail "no grab of the host's window"
[ "$status" != "The phase has ended without your word" ] || fault "Bravo was told his phase ended without him"

# The same battle at that phase end on every computer.
label=$(grep '^phase ' "$host/driver.out" | sed -n "$((before_host + 1))p" | awk '{ print $3 }')
for home in "$alpha" "$bravo"; do
    [ -f "$home/$label" ] || { fault "$(basename "$home") wrote no $label"; continue; }
    compare_battles "$host/$label" "$home/$label" "$host" || fault "$(basename "$home")'s battle differs at $label"
done
say "the battles at $label compared"
refused="message 'e' from player ${stranger_id:-} refused"
case "$part" in
key)
    [ "$(grep -c "New encryption key has been received" "$host/driver.out")" -gt "$keys_before" ] ||
        fault "the host did not take the stranger's key"
    grep -qs "from player $stranger_id refused" "$host"/Logs/*rror* "$bravo"/Logs/*rror* &&
        fault "a text of the stranger's was refused"
    ;;
join)
    grep -qs "$refused" "$host"/Logs/*rror* || fault "the host did not refuse the second join"
    grep -qs "$refused" "$bravo"/Logs/*rror* && fault "Bravo refused the second join"
    ;;
esac
for home in "$host" "$alpha" "$bravo"; do
    show_error_logs "$home"
    grep -qs "without player" "$home"/Logs/*rror* && fault "$(basename "$home"): a phase ended without a player"
    grep '^unscripted\|^error' "$home/driver.out" && fault "$(basename "$home"): the script did not go as written"
done
say "timeline: box up 0.0; Ctrl+N $(since "$box_up" "$pressed"); host ended $(since "$box_up" "$host_ended");" \
    "Alpha ended $(since "$box_up" "$alpha_ended"); box closed $(since "$box_up" "$closed");" \
    "Bravo ended $(since "$box_up" "$bravo_ended") (seconds)"
keep
((${#faults[@]} == 0)) || e2e_fail "${#faults[@]} fault(s): ${faults[*]}"
e2e_pass
