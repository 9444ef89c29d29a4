#!/bin/bash
# Network play on loopback: a host and a caller, each a driver process in its own home, play the
# shortened sample battle with the computer opponent on each side; after every phase the two
# computers hold the same battle, no message is refused, and both reach the end.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
e2e_init NetworkLoopback${E2E_FULL:+Long} "$@"

e2e_home host
host=$E2E_HOME
short_battle "$host"
cat >"$E2E_WORK/host.txt" <<'SCRIPT'
dialog PlayerDialog ok
# The Union for the host in the new-battle dialog of network play.
dialog NewModemDialog ok 101=1
box "has left the game" ok
on title "Harrow Creek" command 902
box "Time limit reached" ok
dialog VictoryLeader ok
on end shot host-end
SCRIPT
capture_phases "$host" run
e2e_start "$host" "$E2E_WORK/host.txt" -- -C -h main.scn
host_pid=$E2E_PID
port=$(driver_port "$host" "$E2E_WAIT") || e2e_fail "the host reported no port"

e2e_home caller
caller=$E2E_HOME
cat >"$E2E_WORK/caller.txt" <<SCRIPT
dialog PlayerDialog ok 102=0
dialog IPAddressDialog ok 1001=127.0.0.1:$port
box "You are the Commander for your side" ok
dialog KeyDialog ok 101=loopback-key
box "has left the game" ok
box "You are now the host computer" ok
on title "Harrow Creek" command 906
box "Time limit reached" ok
dialog VictoryLeader ok
on end shot caller-end
SCRIPT
capture_phases "$caller" run
e2e_start "$caller" "$E2E_WORK/caller.txt" -- -C -c
caller_pid=$E2E_PID

wait_for_line "$caller/driver.out" "box ok You are the Commander for your side" "$E2E_WAIT" ||
    e2e_fail "the caller did not become the Confederate Commander"
wait_for_line "$caller/driver.out" "dialog KeyDialog ok" "$E2E_WAIT" || e2e_fail "the caller gave no key"
wait_for_line "$host/driver.out" "dialog NewModemDialog ok" "$E2E_WAIT" ||
    e2e_fail "the key did not start the host's battle"
wait_for_exact "$host/driver.out" end 600 || e2e_fail "the host did not reach the end"
wait_for_exact "$caller/driver.out" end "$E2E_WAIT" || e2e_fail "the caller did not reach the end"

phases=$(phase_count "$host/driver.out")
[ "$phases" -gt 0 ] || e2e_fail "no phase ended"
[ "$(phase_count "$caller/driver.out")" -eq "$phases" ] ||
    e2e_fail "the host ended $phases phases, the caller $(phase_count "$caller/driver.out")"
grep '^unscripted' "$host/driver.out" "$caller/driver.out"
show_error_logs "$host"
show_error_logs "$caller"
check_no_refusal "$host"
check_no_refusal "$caller"
compare_phase_runs "$host" "$caller"
e2e_pass
