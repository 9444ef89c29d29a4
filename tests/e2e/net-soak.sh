#!/bin/bash
# Network play under a storm: a host and one real caller play the sample battle on loopback, the
# computer opponent on each side, while a third client (e2e_storm, from E2E_STORM) joins and leaves
# in a loop for SOAK_SECONDS (60 by default), in between sending bad frames, random texts, chat
# floods and messages it has no right to send. Both computers go on playing through it (each ends
# phases during the storm and after it), neither dies, the host's memory stays flat (its resident
# size at the end of the storm within a quarter, and 32 MB, of what it was a quarter of the way
# in), and its error log stays small.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
e2e_init NetworkSoak "$@"
storm=${E2E_STORM:?the storm client (E2E_STORM) is not given}
seconds=${SOAK_SECONDS:-60}

# The resident size of a process in kB.
resident_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null
}

# The computer opponent takes its time, so that the battle outlasts the storm.
e2e_home host
host=$E2E_HOME
e2e_option "$host" delayisai 200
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
port=$(driver_port "$host" 60) || e2e_fail "the host reported no port"

e2e_home caller
caller=$E2E_HOME
e2e_option "$caller" delayisai 200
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

wait_for_line "$host/driver.out" "dialog NewModemDialog ok" 60 ||
    e2e_fail "the key did not start the host's battle"
wait_for_line "$host/driver.out" "phase " 120 || e2e_fail "the host ended no phase"
wait_for_line "$caller/driver.out" "phase " 120 || e2e_fail "the caller ended no phase"

"$storm" "$port" "$seconds" >"$E2E_WORK/storm.out" 2>&1 &
storm_pid=$!
E2E_PIDS+=("$storm_pid")
host_before=$(phase_count "$host/driver.out")
caller_before=$(phase_count "$caller/driver.out")
sleep $((seconds / 4))
rss_early=$(resident_kb "$host_pid")
e2e_wait_exit "$storm_pid" $((seconds + 60)) || e2e_fail "the storm did not end"
cat "$E2E_WORK/storm.out"
rss_late=$(resident_kb "$host_pid")
kill -0 "$host_pid" 2>/dev/null || e2e_fail "the host died in the storm"
kill -0 "$caller_pid" 2>/dev/null || e2e_fail "the caller died in the storm"
host_during=$(phase_count "$host/driver.out")
caller_during=$(phase_count "$caller/driver.out")
echo "phase ends during the storm: host $((host_during - host_before)), caller $((caller_during - caller_before))"
echo "host resident size: ${rss_early} kB a quarter in, ${rss_late} kB at the end"
[ "$host_during" -gt "$host_before" ] || e2e_fail "the host ended no phase during the storm"
[ "$caller_during" -gt "$caller_before" ] || e2e_fail "the caller ended no phase during the storm"
[ -n "$rss_early" ] && [ -n "$rss_late" ] || e2e_fail "no resident size of the host"
[ "$rss_late" -le $((rss_early * 5 / 4 + 32768)) ] ||
    e2e_fail "the host grew from $rss_early kB to $rss_late kB during the storm"

# Still answering once the storm is over: one more phase end on each, unless the battle ended.
wait_for_regex "$host/driver.out" "^(end|phase .*)$" 1 >/dev/null
host_ended=$(grep -cx end "$host/driver.out")
if [ "$host_ended" -eq 0 ]; then
    deadline=$((SECONDS + 120))
    while [ "$(phase_count "$host/driver.out")" -le "$host_during" ] ||
        [ "$(phase_count "$caller/driver.out")" -le "$caller_during" ]; do
        grep -qx end "$host/driver.out" && break
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no phase ended after the storm"
        sleep 0.2
    done
fi

for home in "$host" "$caller"; do
    show_error_logs "$home"
    size=$(stat -c %s "$home/Logs/error.log" 2>/dev/null || echo 0)
    [ "$size" -le 1048576 ] || e2e_fail "$(basename "$home")'s error log grew to $size bytes"
    grep -q "AddressSanitizer\|runtime error:" "$home/stderr.out" &&
        e2e_fail "$(basename "$home") reported a sanitizer finding"
done
grep '^unscripted' "$host/driver.out" "$caller/driver.out"
e2e_pass
