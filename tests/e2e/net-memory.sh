#!/bin/bash
# What strangers cost the players' computers. A host (the Union) and a caller (the Rebels) hold the
# sample battle on loopback while strangers (e2e_fill, from E2E_FILL) fill everything a computer
# holds for a peer, all at once: 26 of them join the host's side and each fills his share of the
# texts set aside on both computers, the frames the caller (who hosts next) keeps for the next host,
# what waits unsent for him on the host (he reads nothing: his own share, and each other stranger's
# texts carried to him, as many as an honest player may leave unacknowledged with one receiver) and
# a frame begun on each link and never ended; meanwhile joins that never finish take the other
# seats (4 at a time), link to the players and send what a newcomer may before his admission, and
# 32 connections begin their hello and never end it. The resident memory of each program, sampled
# every tenth of a second from before the strangers came until they leave, rises by no more than
# the bound (250 MB: docs/formats.md reckons 160 MiB for 26 strangers); under the sanitizers, whose
# own bookkeeping is not the program's, it is only shown. Both programs stay in the game: the
# caller still lists the host.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
e2e_init NetworkStrangersMemory "$@"
fill_program=${E2E_FILL:?the client of the strangers (E2E_FILL) is not given}
bound_kb=$((250 * 1024))

e2e_home host
host=$E2E_HOME
cat >"$E2E_WORK/host.txt" <<'SCRIPT'
dialog PlayerDialog ok 101=Union
dialog NewModemDialog ok 101=1
box "has left the game" ok
box "has joined the game" ok
SCRIPT
e2e_start "$host" "$E2E_WORK/host.txt" -- -h main.scn
host_pid=$E2E_PID
port=$(driver_port "$host" "$E2E_WAIT") || e2e_fail "the host reported no port"

e2e_home caller
caller=$E2E_HOME
cat >"$E2E_WORK/caller.txt" <<SCRIPT
dialog PlayerDialog ok 101=Rebel 102=0
dialog IPAddressDialog ok 1001=127.0.0.1:$port
box "You are the Commander for your side" ok
dialog KeyDialog ok 101=memory-key
box "has left the game" ok
box "has joined the game" ok
box "You are now the host computer" ok
SCRIPT
e2e_start "$caller" "$E2E_WORK/caller.txt" -- -c
caller_pid=$E2E_PID
wait_for_line "$host/driver.out" "dialog NewModemDialog ok" "$E2E_WAIT" ||
    e2e_fail "the key did not start the host's battle"
wait_for_line "$caller/driver.out" "dialog KeyDialog ok" "$E2E_WAIT" || e2e_fail "the caller gave no key"
# The battle is on both computers, the Union's first movement phase.
sleep 3

rss_kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status" 2>/dev/null; }
# sample <pid> <file>: the largest resident size seen, written on every rise, until the flag goes.
sample() {
    local pid=$1 file=$2 most=0 now
    while [ ! -e "$E2E_WORK/stop-sampling" ]; do
        now=$(rss_kb "$pid")
        if [ -n "$now" ] && [ "$now" -gt "$most" ]; then
            most=$now
            echo "$most" >"$file"
        fi
        sleep 0.1
    done
}
host_before=$(rss_kb "$host_pid")
caller_before=$(rss_kb "$caller_pid")
[ -n "$host_before" ] && [ -n "$caller_before" ] || e2e_fail "a program is not running"
sample "$host_pid" "$E2E_WORK/host-most" &
E2E_PIDS+=("$!")
sample "$caller_pid" "$E2E_WORK/caller-most" &
E2E_PIDS+=("$!")

# The strangers size what they send from the battle the host holds.
printf 'write Logs/opened.btl\n' >>"$host/requests.txt"
wait_for_file "$host/Logs/opened.btl" "$E2E_WAIT" || e2e_fail "the host wrote no battle"
mkfifo "$E2E_WORK/fill.in"
"$fill_program" "$host" "$port" "$host/Logs/opened.btl" 26 4 <"$E2E_WORK/fill.in" \
    >"$E2E_WORK/fill.out" 2>&1 &
fill_pid=$!
E2E_PIDS+=("$fill_pid")
exec 7>"$E2E_WORK/fill.in"
wait_for_line "$E2E_WORK/fill.out" "filled" "$E2E_WAIT" || {
    cat "$E2E_WORK/fill.out"
    e2e_fail "the strangers did not fill what they could"
}
# What they fill is held while they stay; the unfinished joins go on meanwhile.
sleep 5
exec 7>&-
e2e_wait_exit "$fill_pid" "$E2E_WAIT" || e2e_fail "the strangers did not leave"
cat "$E2E_WORK/fill.out"
sleep 2
touch "$E2E_WORK/stop-sampling"
sleep 0.3

host_most=$(cat "$E2E_WORK/host-most")
caller_most=$(cat "$E2E_WORK/caller-most")
echo "host: $host_before kB before, at most $host_most kB: +$(((host_most - host_before) / 1024)) MB"
echo "caller: $caller_before kB before, at most $caller_most kB: +$(((caller_most - caller_before) / 1024)) MB"
# What the players' logs tell of the strangers.
logged() { cat "$1/Logs/error.log" 2>/dev/null | grep -c "$2"; }
for home in "$host" "$caller"; do
    echo "$(basename "$home"): $(logged "$home" "does not take its data") strangers dropped for what waited unsent for them, $(logged "$home" "floods player") for flooding another, $(logged "$home" "too many messages set aside") texts refused beyond a share, $(logged "$home" "sent more than a newcomer") newcomers past what they may send"
done
# Each carried as much as an honest player may: none of them flooded another, so all was held.
[ "$(logged "$host" "floods player")" = 0 ] || e2e_fail "the host took a stranger's share for a flood"
kill -0 "$host_pid" 2>/dev/null || e2e_fail "the host is gone"
kill -0 "$caller_pid" 2>/dev/null || e2e_fail "the caller is gone"
grep "Player 'Rebel' has left the game" "$host/driver.out" && e2e_fail "the caller left the host's game"
grep "You are now the host computer" "$caller/driver.out" && e2e_fail "the caller lost the host"
if [ "${E2E_SANITIZED:-0}" = 1 ]; then
    echo "sanitizer build: the bound of $((bound_kb / 1024)) MB is not checked"
else
    [ $((host_most - host_before)) -le "$bound_kb" ] ||
        e2e_fail "the host's memory rose by more than $((bound_kb / 1024)) MB"
    [ $((caller_most - caller_before)) -le "$bound_kb" ] ||
        e2e_fail "the caller's memory rose by more than $((bound_kb / 1024)) MB"
fi
e2e_pass
