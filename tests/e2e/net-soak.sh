#!/bin/bash
# Network play under a storm: a host and one real caller play the sample battle on loopback, the
# computer opponent on each side, while a third client (e2e_storm, from E2E_STORM) joins and leaves
# in a loop for SOAK_SECONDS (60 by default), in between sending bad frames, random texts, chat
# floods and messages it has no right to send. Both computers go on playing through it (each ends
# phases during the storm and after it, the battle still on when the storm ends), neither dies, the
# host's memory stays flat (its resident size at the end of the storm within 16 MB of what it was
# in the middle), and its error log stays small. It prints the host's resident size and the phases
# each computer has ended every five seconds. A longer storm (SOAK_SECONDS) wants a slower computer
# opponent (SOAK_AI_DELAY, ms an action, 1000 by default) for the battle to outlast it.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
e2e_init NetworkSoak "$@"
storm=${E2E_STORM:?the storm client (E2E_STORM) is not given}
seconds=${SOAK_SECONDS:-60}
sample_every=5
# The computer opponent's delay per action, in ms. The sample battle has 48 phases: at 200 it was
# over half way into the storm, at 700 as many as 42 had ended with the storm; at 1000 the battle
# outlasts the storm with room to spare, so that phases end after it as well.
ai_delay=${SOAK_AI_DELAY:-1000}
# How much the host may grow over the storm's second half. In that half the storm sends some
# 40000 texts and joins some 800 times; the host grew by at most 1 MB while the battle went on,
# and by 7 MB when the battle ended in it (the victory dialog and its reports). A leak of 400 bytes
# a text or 20 kB a join passes this.
max_growth_kb=16384

# The resident size of a process in kB.
resident_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null
}

# The computer opponent takes its time, so that the battle outlasts the storm.
e2e_home host
host=$E2E_HOME
e2e_option "$host" delayisai "$ai_delay"
cat >"$E2E_WORK/host.txt" <<'SCRIPT'
dialog PlayerDialog ok
dialog NewModemDialog ok 101=1
box "has left the game" ok
box "Time limit reached" ok
on title "Harrow Creek" command 902
dialog VictoryLeader ok
SCRIPT
e2e_start "$host" "$E2E_WORK/host.txt" -- -C -h main.scn
host_pid=$E2E_PID
port=$(driver_port "$host" "$E2E_WAIT") || e2e_fail "the host reported no port"

e2e_home caller
caller=$E2E_HOME
e2e_option "$caller" delayisai "$ai_delay"
cat >"$E2E_WORK/caller.txt" <<SCRIPT
dialog PlayerDialog ok 102=0
dialog IPAddressDialog ok 1001=127.0.0.1:$port
box "You are the Commander for your side" ok
dialog KeyDialog ok 101=soak-key
box "has left the game" ok
on title "Harrow Creek" command 906
box "Time limit reached" ok
dialog VictoryLeader ok
SCRIPT
e2e_start "$caller" "$E2E_WORK/caller.txt" -- -C -c
caller_pid=$E2E_PID

wait_for_line "$host/driver.out" "dialog NewModemDialog ok" "$E2E_WAIT" ||
    e2e_fail "the key did not start the host's battle"
wait_for_line "$host/driver.out" "phase " "$E2E_WAIT" || e2e_fail "the host ended no phase"
wait_for_line "$caller/driver.out" "phase " "$E2E_WAIT" || e2e_fail "the caller ended no phase"

# The host's resident size as the storm starts, every few seconds through it, and as it ends.
rss_start=$(resident_kb "$host_pid")
"$storm" "$port" "$seconds" >"$E2E_WORK/storm.out" 2>&1 &
storm_pid=$!
E2E_PIDS+=("$storm_pid")
storm_began=$SECONDS
host_before=$(phase_count "$host/driver.out")
caller_before=$(phase_count "$caller/driver.out")
# One line a sample: seconds into the storm, the host's resident size, the phases each ended.
sample_line() {
    printf 'storm %3ds: host %6d kB, phases ended: host %d, caller %d\n' "$1" "$2" \
        "$(phase_count "$host/driver.out")" "$(phase_count "$caller/driver.out")"
}
sample_line 0 "$rss_start"
rss_middle=
next_sample=$sample_every
deadline=$((SECONDS + seconds + 60))
while kill -0 "$storm_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the storm did not end"
    sleep 0.2
    elapsed=$((SECONDS - storm_began))
    [ "$elapsed" -ge "$next_sample" ] || continue
    rss=$(resident_kb "$host_pid")
    sample_line "$elapsed" "$rss"
    [ -z "$rss_middle" ] && [ "$elapsed" -ge $((seconds / 2)) ] && rss_middle=$rss
    next_sample=$((next_sample + sample_every))
done
wait "$storm_pid" || e2e_fail "the storm client failed"
rss_end=$(resident_kb "$host_pid")
sample_line $((SECONDS - storm_began)) "$rss_end"
cat "$E2E_WORK/storm.out"
kill -0 "$host_pid" 2>/dev/null || e2e_fail "the host died in the storm"
kill -0 "$caller_pid" 2>/dev/null || e2e_fail "the caller died in the storm"
# The two players stay in one game: once either lost the other, each plays on alone and the host's
# side waits for ever for the phases of the other.
grep -q "Player 'Caller' has left the game" "$host/driver.out" &&
    e2e_fail "the host lost the caller in the storm: $(grep -m1 "(player [0-9]*): " "$host/Logs/error.log")"
grep -q "Player 'Host' has left the game" "$caller/driver.out" &&
    e2e_fail "the caller lost the host in the storm: $(grep -m1 "(player [0-9]*): " "$caller/Logs/error.log")"
host_during=$(phase_count "$host/driver.out")
caller_during=$(phase_count "$caller/driver.out")
echo "phase ends during the storm: host $((host_during - host_before)), caller $((caller_during - caller_before))"
echo "host resident size: ${rss_start} kB at the start, ${rss_middle} kB in the middle, ${rss_end} kB at the end"
[ "$host_during" -gt "$host_before" ] || e2e_fail "the host ended no phase during the storm"
[ "$caller_during" -gt "$caller_before" ] || e2e_fail "the caller ended no phase during the storm"
[ -n "$rss_start" ] && [ -n "$rss_middle" ] && [ -n "$rss_end" ] || e2e_fail "no resident size of the host"
# The first half takes in what any session of this size keeps once (buffers, the chat window's
# lines, the allocator's pools); from the middle on the storm only repeats itself, so what a
# storming client leaks shows as growth over the second half.
[ "$rss_end" -le $((rss_middle + max_growth_kb)) ] ||
    e2e_fail "the host grew from $rss_middle kB to $rss_end kB over the storm's second half"

# Still answering once the storm is over: one more phase end on each. The battle must still be on,
# or nothing would show it.
! grep -qx end "$host/driver.out" ||
    e2e_fail "the battle ended before the storm did: nothing shows the computers playing on after it"
deadline=$((SECONDS + 120))
while [ "$(phase_count "$host/driver.out")" -le "$host_during" ] ||
    [ "$(phase_count "$caller/driver.out")" -le "$caller_during" ]; do
    grep -qx end "$host/driver.out" && break
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no phase ended after the storm"
    sleep 0.2
done
echo "phase ends after the storm: host $(($(phase_count "$host/driver.out") - host_during)), caller $(($(phase_count "$caller/driver.out") - caller_during))"

for home in "$host" "$caller"; do
    show_error_logs "$home"
    size=$(stat -c %s "$home/Logs/error.log" 2>/dev/null || echo 0)
    [ "$size" -le 1048576 ] || e2e_fail "$(basename "$home")'s error log grew to $size bytes"
    grep -q "AddressSanitizer\|runtime error:" "$home/stderr.out" &&
        e2e_fail "$(basename "$home") reported a sanitizer finding"
done
grep '^unscripted' "$host/driver.out" "$caller/driver.out"
e2e_pass
