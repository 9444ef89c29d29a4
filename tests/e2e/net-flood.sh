#!/bin/bash
# Network play under a stranger's hand, as three people play it: each program on an X server of its
# own, driven only by the mouse and the keyboard (xdotool). The host (started "zrk -h main.scn",
# the Union's Commander) and Alpha (started "zrk -c", the Rebels' Commander) play on this machine;
# Bravo (started "zrk -c", a second Union player) holds Kessler's Brigade, so that the Union's
# phases wait for his word.
#
# FLOOD_PART=flood (the default): Bravo plays from a network of his own (a network namespace joined
# to this machine by a virtual link) whose link takes 1 Mbit/s each way (tc's token bucket). A
# scripted stranger
# (e2e_stranger_ways, from E2E_STRANGER_WAYS) joins, says he has no link to Bravo and has the host
# carry him texts of 60,000 bytes as fast as it takes them. The stranger goes, Bravo stays: chat
# lines go both ways, and every phase ended with Ctrl+N ends at once on the three computers, with
# Bravo's word, and the same map on each.
# FLOOD_PART=again: the same network, and the stranger has the host carry Bravo and Alpha tiny
# texts that neither takes (their first number never comes), then, once the host would carry those
# numbers again, the same numbers with texts of 60,000 bytes, each frame naming both. The stranger
# goes, Bravo and Alpha stay, and the phases end as above.
# FLOOD_PART=join: a stranger takes every newcomer's link and never answers (a join then lasts
# 2.5 s), and joins that answer their welcome come from forty networks, twenty a second. Bravo
# joins through a route (e2e_route, beside the stranger's program) that holds what goes each way
# ROUTE_DELAY ms (100 by default): he gets in, and the phases end as above.
#
# The first part needs root (ip netns) and tc; otherwise it is skipped.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkFlood "$@"
person_init
part=${FLOOD_PART:-flood}
ways=${E2E_STRANGER_WAYS:?the stranger (E2E_STRANGER_WAYS) is not given}
delay=${ROUTE_DELAY:-100}

say() { echo "$(date +%T.%N | cut -c1-12) $*"; }

# Bravo's network in the first part: 10.77.N.2 in a namespace of its own, this machine 10.77.N.1,
# a link of 1 Mbit/s each way between them. In the second he plays on this machine, far from the
# host through the route.
net=$(($$ % 200 + 20))
ns=zrk-bravo-$$
here=10.77.$net.1
there=10.77.$net.2
slow_network() {
    if ! ip netns add "$ns" 2>/dev/null; then
        echo "skipped: no network namespace here (ip netns needs root)"
        exit 77
    fi
    trap 'ip netns del "$ns" 2>/dev/null; ip link del "zb$$" 2>/dev/null; e2e_cleanup' EXIT
    ip link add "zb$$" type veth peer name "zc$$" || e2e_fail "no virtual link"
    ip link set "zc$$" netns "$ns"
    ip addr add "$here/24" dev "zb$$"
    ip link set "zb$$" up
    ip netns exec "$ns" ip addr add "$there/24" dev "zc$$"
    ip netns exec "$ns" ip link set "zc$$" up
    ip netns exec "$ns" ip link set lo up
    if ! tc qdisc add dev "zb$$" root tbf rate 1mbit burst 16kb latency 2s 2>/dev/null ||
        ! ip netns exec "$ns" tc qdisc add dev "zc$$" root tbf rate 1mbit burst 16kb latency 2s; then
        echo "skipped: no token bucket (tc qdisc tbf)"
        exit 77
    fi
    say "Bravo's link: 1 Mbit/s each way"
}
if [ "$part" = join ]; then
    here=127.0.0.1
else
    slow_network
fi

# Bravo's program runs in his namespace.
bravo_driver=$E2E_WORK/bravo-driver
cat >"$bravo_driver" <<WRAP
#!/bin/sh
exec ip netns exec $ns "$E2E_DRIVER" "\$@"
WRAP
chmod +x "$bravo_driver"

faults=()
fault() {
    say "FAULT: $*"
    faults+=("$*")
}

player_rules() {
    person_play_rules
    echo 'on shown MultiDialog place "Multi-Player" 760 120'
    echo 'box "You are now the host computer" ok'
    echo 'box "You are the Commander for your side" ok'
    echo 'box "Your org assignments have been changed" ok'
    echo 'box "has joined the game" ok'
    echo 'on chat "from Hawthorne" mark heard-host'
    echo 'on chat "from Bravo" mark heard-bravo'
}

person_host_and_alpha player_rules

stranger_out=$E2E_WORK/stranger.out
start_stranger() {
    mkfifo "$E2E_WORK/stranger.in"
    "$ways" "$port" "$@" <"$E2E_WORK/stranger.in" >"$stranger_out" 2>&1 &
    E2E_PIDS+=("$!")
    exec 7>"$E2E_WORK/stranger.in"
}

if [ "$part" = join ]; then
    start_stranger joins-forty-answered
    wait_for_regex "$stranger_out" "^holding [0-9]{3}" "$E2E_WAIT" || e2e_fail "the joins did not come"
    say "the stranger: $(grep '^joined' "$stranger_out"); $(tail -1 "$stranger_out") joins so far"
    mkfifo "$E2E_WORK/route.in"
    "$(dirname "$ways")/e2e_route" "$port" "$delay" "$here" <"$E2E_WORK/route.in" \
        >"$E2E_WORK/route.out" 2>&1 &
    E2E_PIDS+=("$!")
    exec 8>"$E2E_WORK/route.in"
    wait_for_regex "$E2E_WORK/route.out" "^listening " "$E2E_WAIT" || e2e_fail "no route"
    join_port=$(awk '{ print $2 }' "$E2E_WORK/route.out")
    say "Bravo's way to the host holds all $delay ms each way"
else
    join_port=$port
fi

if [ "$part" = join ]; then
    person_bravo_start player_rules
else
    E2E_DRIVER=$bravo_driver person_bravo_start player_rules
fi
joined_at=$(date +%s.%N)
person_bravo_join "$here:$join_port"
say "Bravo has the battle, $(echo "$(date +%s.%N) - $joined_at" | bc | cut -c1-5) s after he began typing the host's address"
if [ "$part" = join ]; then
    say "the stranger: $(tail -1 "$stranger_out") joins so far"
    say "the host's log: $(cat "$host"/Logs/*rror* | grep -c "gave way") joins that gave way one by one, $(cat "$host"/Logs/*rror* | sed -n 's/.*Dropped \([0-9]*\) more peers.*/\1/p' | awk '{ s += $1 } END { print s + 0 }') more counted"
fi

# His row: the second of the Union's players, the third when the stranger joined them before him.
person_assign "$host" "Kessler's Brigade" "$([ "$part" = join ] && echo 2 || echo 1)"
wait_for_line "$bravo/driver.out" "box ok Your org assignments have been changed" "$E2E_WAIT" ||
    e2e_fail "Bravo was not told of his brigade"
say "Bravo holds Kessler's Brigade"

rss_kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status" 2>/dev/null; }
if [ "$part" = flood ] || [ "$part" = again ]; then
    rss_before=$(rss_kb "$host_pid")
    if [ "$part" = again ]; then
        start_stranger again Bravo Alpha
        wait_for_line "$stranger_out" "tiny sent" "$E2E_WAIT" || e2e_fail "the stranger sent nothing"
        say "the stranger sent tiny texts to Bravo and Alpha"
    else
        start_stranger flood Bravo
    fi
    wait_for_line "$stranger_out" "dropped" "$E2E_WAIT" || {
        cat "$stranger_out"
        fault "the host did not drop the stranger who floods Bravo"
    }
    say "the stranger: $(grep '^flooding' "$stranger_out" | tail -1) frames sent, then $(tail -1 "$stranger_out")"
    grep -h "floods player" "$host"/Logs/*rror* | sed 's/^/host: /'
    say "the host's resident memory: $rss_before kB before the stranger, $(rss_kb "$host_pid") kB once he was dropped"
fi

# Chat lines both ways between the host and Bravo.
person_chat "$host" "from Hawthorne to all"
wait_for_line "$bravo/driver.out" "mark heard-host" "$E2E_WAIT" || fault "Bravo did not get the host's line"
person_chat "$bravo" "from Bravo to all"
wait_for_line "$host/driver.out" "mark heard-bravo" "$E2E_WAIT" || fault "the host did not get Bravo's line"
say "a line of chat went each way between the host and Bravo"

# Six phases, each ended with Ctrl+N by the Commander of the side to move; each ends on every
# computer, and how long that took is said.
for ((step = 1; step <= 6; step++)); do
    state=$(person_ask "$host" state state) || e2e_fail "the host gave no state"
    read -r _ _ turn _ side _ phase _ <<<"$state"
    actor=$([ "$side" = 0 ] && echo "$host" || echo "$alpha")
    began=$(date +%s.%N)
    person_next_phase "$actor" "$host" "$alpha" "$bravo"
    say "turn $turn, side $side, phase $phase: ended by $(basename "$actor") on all three in $(echo "$(date +%s.%N) - $began" | bc | cut -c1-4) s"
done
for home in "$host" "$alpha" "$bravo"; do
    if grep -qh "ended without\|without your word" "$home"/Logs/*rror* 2>/dev/null; then
        fault "$(basename "$home") ended a phase without someone's word"
    fi
    grep -h "Player 'Bravo' has left\|Player 'Hawthorne' has left\|Player 'Alpha' has left" "$home/driver.out" &&
        fault "$(basename "$home") lost a real player"
    grep '^unscripted\|^error' "$home/driver.out" | grep -v '^error find' &&
        fault "$(basename "$home"): the script did not go as written"
done
# Every phase end: the same map on the three computers.
mapfile -t shots < <(awk '$1 == "snapshot" { print $3 }' "$host/driver.out")
for shot in "${shots[@]}"; do
    name=$(basename "$shot")
    for home in "$alpha" "$bravo"; do
        [ -f "$home/shots/$name" ] || { fault "$(basename "$home") drew no $name"; continue; }
        diff=$(same_pictures "$shot" "$home/shots/$name") || fault "$name: $(basename "$home")'s map differs: $diff"
    done
done
say "${#shots[@]} phase ends: the same map on the three computers"
[ "$part" != join ] && say "the host's resident memory at the end: $(rss_kb "$host_pid") kB"
person_ask "$bravo" "shot bravo-end" "shot bravo-end" >/dev/null
# The shots, driver output and logs of every home, kept in FLOOD_KEEP when it is set.
if [ -n "${FLOOD_KEEP:-}" ]; then
    for home in "${E2E_HOMES[@]}"; do
        mkdir -p "$FLOOD_KEEP/$(basename "$home")"
        cp -r "$home/shots" "$home/Logs" "$home"/*.out "$FLOOD_KEEP/$(basename "$home")/" 2>/dev/null
    done
fi
((${#faults[@]} == 0)) || e2e_fail "${#faults[@]} fault(s): ${faults[*]}"
e2e_pass
