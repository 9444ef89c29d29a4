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
# Several strangers at once (e2e_stranger_ways' ways over, leave and repeat), each from a network of
# his own, against Bravo behind the slow link, which also loses FLOOD_LOSS per cent of the packets
# each way (1 by default in these parts; iptables' random drop on the receiving side):
# FLOOD_PART=over: four strangers each have the host carry Bravo three texts of 65,000 bytes and a
# fourth, beyond an honest player's share: the host drops each ("floods player ..."), Bravo stays.
# FLOOD_PART=leave: eight strangers each have the host carry Bravo three such texts numbered 1 to 3
# (within their shares) and leave together a second later: nobody is dropped, Bravo stays.
# FLOOD_PART=repeat: sixteen strangers (FLOOD_STRANGERS: 29 fill the session's seats) each send
# Bravo the same numbers 2 to 4 (1 never comes, so he takes none) with such texts every 15 s for two
# minutes: Bravo stays.
# Meanwhile the host and Alpha say lines of chat (Bravo's network cannot reach Alpha's address, so
# the host carries what Alpha says to him): the time from the Enter key on the sender to the line
# on Bravo's chat window is printed for each, and one longer than FLOOD_CHAT_BOUND s (4 by
# default) is a fault. At the end the three programs are closed (File > Exit) and none may have
# written a sanitizer's report.
#
# Every part but join needs root (ip netns) and tc; the loss needs iptables; otherwise it is
# skipped.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
source "$(dirname "$0")/person-lib.sh"
e2e_init NetworkFlood "$@"
person_init
part=${FLOOD_PART:-flood}
ways=${E2E_STRANGER_WAYS:?the stranger (E2E_STRANGER_WAYS) is not given}
delay=${ROUTE_DELAY:-100}
# The parts with several strangers, how many, and the loss on Bravo's link (per cent each way).
case "$part" in
over) strangers=${FLOOD_STRANGERS:-4} ;;
leave) strangers=${FLOOD_STRANGERS:-8} ;;
repeat) strangers=${FLOOD_STRANGERS:-16} ;;
flood | again | join) strangers=0 ;;
*) e2e_fail "no part $part" ;;
esac
loss=${FLOOD_LOSS:-$( ((strangers > 0)) && echo 1 || echo 0)}
lossy=$(awk -v loss="$loss" 'BEGIN { print (loss > 0) }')
chat_bound=${FLOOD_CHAT_BOUND:-4}

# Wall-clock times (UTC) to the millisecond.
say() { echo "$(date -u +%T.%N | cut -c1-12) $*"; }
utc() { date -u -d "@$1" +%T.%N | cut -c1-12; }

# Bravo's network in the first part: 10.77.N.2 in a namespace of its own, this machine 10.77.N.1,
# a link of 1 Mbit/s each way between them. In the second he plays on this machine, far from the
# host through the route.
net=$(($$ % 200 + 20))
ns=zrk-bravo-$$
here=10.77.$net.1
there=10.77.$net.2
# The loss: each side drops that share of what comes in on its end of the link, at random, as a
# lossy line would (dropped on the way out, the sender's own system would know and send again).
drop_rule() {
    echo INPUT -i "$1" -m statistic --mode random --probability "$(echo "scale=4; $loss / 100" | bc)" -j DROP
}
# The namespace, the link and the loss go at the end whatever the run's outcome, which is kept.
flood_cleanup() {
    local status=$?
    # The strangers' program ends with its input, and what it says last is kept.
    exec 7>&-
    [ -n "${stranger_pid:-}" ] && e2e_wait_exit "$stranger_pid" 10 >/dev/null
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        mkdir -p "$E2E_FAILED"
        cp "$stranger_out" "$stranger_times" "${bravo_times:-}" "$E2E_FAILED/" 2>/dev/null
    fi
    ((lossy)) && iptables -D $(drop_rule "zb$$") 2>/dev/null
    ip netns del "$ns" 2>/dev/null
    ip link del "zb$$" 2>/dev/null
    (exit "$status")
    e2e_cleanup
}
slow_network() {
    if ((lossy)) && ! command -v iptables >/dev/null 2>&1; then
        echo "skipped: no iptables, for the loss on Bravo's link"
        exit 77
    fi
    if ! ip netns add "$ns" 2>/dev/null; then
        echo "skipped: no network namespace here (ip netns needs root)"
        exit 77
    fi
    trap flood_cleanup EXIT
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
    if ((lossy)); then
        # One segment a packet, as on a real line: each is lost on its own, not 64 KiB together.
        ip link set "zb$$" gso_max_size 1500 gro_max_size 1500 &&
            ip netns exec "$ns" ip link set "zc$$" gso_max_size 1500 gro_max_size 1500 ||
            e2e_fail "the virtual link keeps large packets"
        iptables -A $(drop_rule "zb$$") && ip netns exec "$ns" iptables -A $(drop_rule "zc$$") ||
            e2e_fail "no loss on Bravo's link (iptables' statistic match)"
        say "Bravo's link: 1 Mbit/s each way, $loss % of the packets lost each way"
    else
        say "Bravo's link: 1 Mbit/s each way"
    fi
}
# The packets the loss took so far of those that came each way: to Bravo, from Bravo.
lost_packets() {
    echo "$(ip netns exec "$ns" iptables -L INPUT -v -n -x | awk '/statistic/ { print $1 }') of $(ip netns exec "$ns" cat "/sys/class/net/zc$$/statistics/rx_packets") to Bravo, $(iptables -L INPUT -v -n -x | awk -v dev="zb$$" '/statistic/ && $6 == dev { print $1 }') of $(cat "/sys/class/net/zb$$/statistics/rx_packets") from Bravo"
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
    # The timed lines of the parts with several strangers: [H<n>] from the host, [A<n>] from Alpha.
    local n
    for ((n = 1; n <= 24; n++)); do
        echo "on chat \"[H$n]\" mark heard-H$n"
        echo "on chat \"[A$n]\" mark heard-A$n"
    done
}

person_host_and_alpha player_rules

stranger_out=$E2E_WORK/stranger.out
# Each line of the stranger's program as well with the time it came (UTC).
stranger_times=$E2E_WORK/stranger.times
start_stranger() {
    mkfifo "$E2E_WORK/stranger.in"
    (
        "$ways" "$port" "$@" <"$E2E_WORK/stranger.in" 2>&1 | while IFS= read -r line; do
            printf '%s\n' "$line" >>"$stranger_out"
            printf '%s %s\n' "$(date -u +%T.%N | cut -c1-12)" "$line" >>"$stranger_times"
        done
        exit "${PIPESTATUS[0]}"
    ) &
    stranger_pid=$!
    E2E_PIDS+=("$stranger_pid")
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
# Each line of Bravo's driver output with the time it came (GNU tail follows the file as it grows):
# the moment a line of chat showed on his window, whatever the test was doing then. The file must
# be there first: tail given only a file yet to come looks at it once a second instead of being
# told of each write, and the times would be up to a second late.
bravo_times=$E2E_WORK/bravo.times
wait_for_file "$bravo/driver.out" "$E2E_WAIT" || e2e_fail "Bravo's driver wrote no output"
(tail -n +1 -F -s 0.02 --pid=$$ "$bravo/driver.out" 2>/dev/null | while IFS= read -r line; do
    printf '%s %s\n' "$EPOCHREALTIME" "$line"
done >"$bravo_times") &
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

# The timed lines: "[H<n>] from host" said by the host, "[A<n>] from alpha" by Alpha. chat_type
# <tag> types one into the sender's chat window; chat_send <tag...> presses Enter there for each;
# chat_wait <tag...> waits for each on Bravo's chat window (the driver looks at it every 100 ms,
# and its mark line is timed as it comes) and prints the time from the Enter key to it, kept in
# chat_times as well. Longer than the bound, or never: a fault.
chat_times=()
declare -A chat_pressed=()
sender_of() { [ "${1:0:1}" = H ] && echo "$host" || echo "$alpha"; }
chat_type() {
    local sender WINDOW
    sender=$(sender_of "$1")
    person_click "$sender" control COMMDIALOG 101
    eval "$(person_xdo "$sender" getmouselocation --shell | grep '^WINDOW=')"
    person_type "$sender" "$WINDOW" "[$1] from $(basename "$sender")"
}
chat_send() {
    local tag
    for tag in "$@"; do
        chat_pressed[$tag]=$EPOCHREALTIME
        person_xdo "$(sender_of "$tag")" key Return
    done
    say "at Enter: $(link_queue)"
}
# What waits on the way to Bravo: in the link's queue (the token bucket holds up to 2 s of it), and
# in the host's system for its link to him, sent or not, that his system has not acknowledged.
link_queue() {
    echo "$(tc -s qdisc show dev "zb$$" | awk '$1 == "backlog" { print $2; exit }') in the link's queue to Bravo, $(ss -tnH state established dst "$there" | awk '{ s += $2 } END { print s + 0 }') bytes in the host's system for him"
}
chat_wait() {
    local tag name took deadline now shown left=("$@") still
    deadline=$(echo "$EPOCHREALTIME + $E2E_WAIT" | bc)
    while ((${#left[@]})); do
        bravo_lost >/dev/null && {
            say "FAULT: Bravo was dropped, the lines [${left[*]}] not yet on his window: $(bravo_lost)"
            report_strangers
            e2e_fail "Bravo was dropped"
        }
        now=$EPOCHREALTIME
        still=()
        for tag in "${left[@]}"; do
            name=$(basename "$(sender_of "$tag")")
            shown=$(grep -m1 " mark heard-$tag\$" "$bravo_times")
            if [ -n "$shown" ]; then
                shown=${shown%% *}
                took=$(echo "$shown - ${chat_pressed[$tag]}" | bc | awk '{ printf "%.2f", $1 }')
                say "chat [$tag] from $name: Enter at $(utc "${chat_pressed[$tag]}"), on Bravo's chat window at $(utc "$shown"): $took s"
                chat_times+=("[$tag] $took s")
                [ "$(echo "$took > $chat_bound" | bc)" = 1 ] &&
                    fault "[$tag] from $name took $took s to reach Bravo (more than $chat_bound s)"
            elif [ "$(echo "$now > $deadline" | bc)" = 1 ]; then
                grep -q "^mark heard-$tag\$" "$(sender_of "$tag")/driver.out" ||
                    fault "[$tag]: $name's own chat window never showed his line"
                fault "[$tag] from $name (Enter at $(utc "${chat_pressed[$tag]}")) never reached Bravo"
                chat_times+=("[$tag] never")
            else
                still+=("$tag")
            fi
        done
        left=("${still[@]}")
        sleep 0.02
    done
}
# bravo_lost: 0, and how, once Bravo has left the game on any computer: the host or Alpha told
# he left, or he told the host left. The run stops there: nothing more can reach him.
bravo_lost() {
    local line
    line=$(grep -h "Player 'Bravo' has left" "$host/driver.out" "$alpha/driver.out" | head -1)
    [ -z "$line" ] && line=$(grep -h "Player 'Hawthorne' has left" "$bravo/driver.out" | head -1)
    [ -n "$line" ] || return 1
    echo "${line#box ok }; the host's log: $(grep -h "Dropped peer $there" "$host"/Logs/*rror* | sed 's/.* zrk: //' | head -1)"
}
chat_timed() {
    chat_type "$1"
    chat_send "$1"
    chat_wait "$1"
}

# The parts with several strangers: they do their worst against Bravo while the host and Alpha
# say lines of chat, each timed.
play_many() {
    local carried n
    # Bravo's network cannot reach the address the host lists for Alpha (this machine's loopback
    # is not his), so the host carries their texts: what Alpha says reaches Bravo through it.
    carried=$(grep -h "have no link to each other" "$host"/Logs/*rror* 2>/dev/null)
    if [ -n "$carried" ]; then
        say "the host carries Alpha's texts to Bravo: ${carried#* zrk: }"
    else
        fault "Alpha and Bravo have a link of their own: the host carries nothing between them"
    fi
    rss_before=$(rss_kb "$host_pid")
    say "the host's resident memory before the strangers: $rss_before kB"
    case "$part" in
    over) start_stranger over "$strangers" Bravo ;;
    leave) start_stranger leave "$strangers" Bravo ;;
    repeat) start_stranger repeat "$strangers" Bravo 15 "${FLOOD_REPEAT_SECONDS:-120}" ;;
    esac
    wait_for_regex "$stranger_out" "^joined [0-9]+ of " "$E2E_WAIT" || {
        cat "$stranger_out"
        e2e_fail "the strangers did not join"
    }
    say "the strangers: $(grep '^joined' "$stranger_out")$(grep -c '^refused' "$stranger_out" |
        sed 's/^0$//; s/^[1-9].*/, & turned away (the session was full)/')"
    expected=$(sed -n 's/^joined \([0-9]*\) of.*/\1/p' "$stranger_out")
    # The first lines wait typed; Enter goes on the host's and Alpha's keyboards as the strangers
    # begin (their program sends once told "go").
    chat_type H1
    chat_type A1
    echo go >&7
    chat_send H1 A1
    say "the strangers began"
    chat_wait H1 A1
    case "$part" in
    over)
        wait_more "$stranger_out" "^dropped " $((expected - 1)) "$E2E_WAIT" ||
            fault "the host did not drop every stranger who sent Bravo more than his share"
        chat_timed H2
        chat_timed A2
        ;;
    leave)
        wait_for_line "$stranger_out" "left" "$E2E_WAIT" || e2e_fail "the strangers did not leave"
        chat_timed H2
        chat_timed A2
        chat_timed H3
        grep -q "^dropped" "$stranger_out" &&
            fault "the host dropped strangers who stayed within their shares: $(grep -c '^dropped' "$stranger_out")"
        ;;
    repeat)
        # A line every 8 s or so, Alpha's and the host's in turn, for as long as they repeat.
        n=0
        while ! grep -q "^done" "$stranger_out"; do
            local began=$SECONDS
            n=$((n + 1))
            # As many as the rules mark (24 each).
            if ((n > 46)); then
                :
            elif ((n % 2)); then
                chat_timed "H$(((n + 1) / 2 + 1))"
            else
                chat_timed "A$((n / 2 + 1))"
            fi
            while ((SECONDS - began < 8)) && ! grep -q "^done" "$stranger_out"; do sleep 0.2; done
        done
        ;;
    esac
    # Their program ends once its input closes; what it wrote is looked at below.
    exec 7>&-
    e2e_wait_exit "$stranger_pid" "$E2E_WAIT" >/dev/null || fault "the strangers' program ended with $? (124: still runs)"
    report_strangers
    if [ "$part" = over ]; then
        [ "$(grep -h "Dropped peer 127\.0\." "$host"/Logs/*rror* | grep -c "floods player")" -ge "$expected" ] ||
            fault "the host's log names fewer than $expected strangers who flood Bravo"
    fi
    say "the host's resident memory: $rss_before kB before the strangers, $(rss_kb "$host_pid") kB after them"
    ((lossy)) && say "packets lost on Bravo's link so far: $(lost_packets)"
}

# What the strangers' program saw, with the times, and whom the host dropped.
report_strangers() {
    local dropped
    say "the strangers, as their program saw them:"
    grep -v '^.\{13\}round' "$stranger_times" | sed 's/^/    /'
    grep '^.\{13\}round' "$stranger_times" | sed 's/^/    /' | tr '\n' ';' | sed 's/;$/\n/'
    dropped=$(grep -h "Dropped peer 127\.0\." "$host"/Logs/*rror* 2>/dev/null)
    say "the host dropped $(echo -n "$dropped" | grep -c .) of them:"
    [ -n "$dropped" ] && echo "$dropped" | sed 's/^/    host: /'
    return 0
}
if ((strangers > 0)); then
    play_many
elif [ "$part" = flood ] || [ "$part" = again ]; then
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
((lossy)) && say "packets lost on Bravo's link in all: $(lost_packets)"
# The three close as File > Exit closes them, Bravo first, the host last; none may have written a
# sanitizer's report (a sanitizer build checks its leaks at the exit), nor may the strangers.
declare -A pid_of=(["$bravo"]=$bravo_pid ["$alpha"]=$alpha_pid ["$host"]=$host_pid)
for home in "$bravo" "$alpha" "$host"; do
    pid=${pid_of[$home]}
    echo quit >>"$home/requests.txt"
    e2e_wait_exit "$pid" "$E2E_WAIT" >/dev/null
    status=$?
    say "$(basename "$home") closed (File > Exit): exit status $status"
    [ "$status" = 0 ] || fault "$(basename "$home") ended with $status at File > Exit"
done
for out in "$host"/*.out "$alpha"/*.out "$bravo"/*.out "$stranger_out"; do
    [ -f "$out" ] || continue
    report=$(grep -m3 -E "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer" "$out") &&
        fault "a sanitizer's report in $(basename "$(dirname "$out")")/$(basename "$out"): $report"
done
say "no sanitizer's report in any program's output"
# The shots, driver output and logs of every home, kept in FLOOD_KEEP when it is set.
if [ -n "${FLOOD_KEEP:-}" ]; then
    for home in "${E2E_HOMES[@]}"; do
        mkdir -p "$FLOOD_KEEP/$(basename "$home")"
        cp -r "$home/shots" "$home/Logs" "$home"/*.out "$FLOOD_KEEP/$(basename "$home")/" 2>/dev/null
    done
    cp "$stranger_out" "$stranger_times" "$bravo_times" "$FLOOD_KEEP/" 2>/dev/null
fi
((${#faults[@]} == 0)) || e2e_fail "${#faults[@]} fault(s): ${faults[*]}"
e2e_pass
