#!/bin/bash
# Network play that loses its host: a host, a Confederate caller and a second Union player. The
# second joins once the battle runs, before the Union's part of turn 1 ends; while the
# Confederacy moves in turn 1 the host's process is killed. Both survivors are told; the
# earliest-joined survivor becomes the one new host, the Union player becomes Union Commander
# and gives the Union to the computer opponent, and play goes on to the end with both survivors
# holding the same battle after every phase.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
e2e_init NetworkHostLost${E2E_FULL:+Long} "$@"

e2e_home host
host=$E2E_HOME
short_battle "$host"
# The Union goes to the computer opponent once the second Union player has joined, so that he
# joins during the Union's part of turn 1 however fast the computer plays.
cat >"$E2E_WORK/host.txt" <<'SCRIPT'
dialog PlayerDialog ok
dialog NewModemDialog ok 101=1
on log "player joined: 'Union2'" command 902
SCRIPT
capture_phases "$host" run
e2e_start "$host" "$E2E_WORK/host.txt" -- -C -h -L2 main.scn
host_pid=$E2E_PID
port=$(driver_port "$host" "$E2E_WAIT") || e2e_fail "the host reported no port"

e2e_home caller
caller=$E2E_HOME
# The Confederacy's computer opponent takes its time, so that the host is lost while it moves.
e2e_option "$caller" delayisai 150
cat >"$E2E_WORK/caller.txt" <<SCRIPT
dialog PlayerDialog ok 102=0
dialog IPAddressDialog ok 1001=127.0.0.1:$port
box "You are the Commander for your side" ok
dialog KeyDialog ok 101=loopback-key
box "has left the game" ok
box "You are now the host computer" ok
on title "Harrow Creek" command 906
SCRIPT
capture_phases "$caller" run
e2e_start "$caller" "$E2E_WORK/caller.txt" -- -C -c -L2
wait_for_line "$host/driver.out" "dialog NewModemDialog ok" "$E2E_WAIT" ||
    e2e_fail "the key did not start the host's battle"

# The second Union player plays the host's side. Given the Union at once, his computer must not
# play it while he is not the Commander; once he is, he gives it again.
e2e_home union
union=$E2E_HOME
cat >"$E2E_WORK/union.txt" <<SCRIPT
dialog PlayerDialog ok 101=Union2 102=1
dialog IPAddressDialog ok 1001=127.0.0.1:$port
box "You are the Commander for your side" ok
box "has left the game" ok
box "You are now the host computer" ok
on title "Harrow Creek" command 902
on log "player left: 'Host'" command 902
SCRIPT
capture_phases "$union" run
e2e_start "$union" "$E2E_WORK/union.txt" -- -C -c -L2

# The Union's part of turn 1 ends with its melee phase: the Confederacy moves; the host is lost.
wait_for_line "$host/driver.out" "phase 1.3 " 300 || e2e_fail "the Union's part of turn 1 did not end"
# The host is lost once all three know each other: a survivor who never heard of the other
# cannot share a session with him. On a loaded machine the computer opponent can end the Union's
# part before the news of the join has gone round.
wait_for_line "$caller/Logs/engine.log" "player joined: 'Union2'" "$E2E_WAIT" ||
    e2e_fail "the caller never heard that the second Union player joined"
wait_for_line "$union/Logs/engine.log" "player joined: 'Caller'" "$E2E_WAIT" ||
    e2e_fail "the second Union player never heard of the caller"
# ... and once the host's list of players has reached the second Union player.
# Only the host sends a player's entry ('d'); its id is drawn for the session.
wait_for_regex "$union/Logs/engine.log" "from [0-9]+: d" "$E2E_WAIT" ||
    e2e_fail "the second Union player never had the host's list of players"
kill -KILL "$host_pid"
wait "$host_pid" 2>/dev/null
union_part=$(phase_count "$host/driver.out")

for home in "$caller" "$union"; do
    wait_for_line "$home/driver.out" "box ok Player 'Host' has left the game" "$E2E_WAIT" ||
        e2e_fail "$(basename "$home") was not told that the host left"
done
wait_for_line "$caller/driver.out" "box ok You are now the host computer" "$E2E_WAIT" ||
    e2e_fail "the earliest-joined survivor did not become the host"
wait_for_line "$union/driver.out" "box ok You are the Commander for your side" "$E2E_WAIT" ||
    e2e_fail "the Union player did not become Union Commander"

wait_for_exact "$caller/driver.out" end 600 || e2e_fail "the caller did not reach the end"
wait_for_exact "$union/driver.out" end "$E2E_WAIT" || e2e_fail "the Union player did not reach the end"
# The loss came during the Confederacy's part of turn 1: before its last phase of turn 1 ended.
told=$(grep -n "^box ok Player 'Host' has left the game" "$caller/driver.out" | head -1 | cut -d: -f1)
part_end=$(grep -n '^phase ' "$caller/driver.out" | sed -n "$((2 * union_part))p" | cut -d: -f1)
[ -n "$part_end" ] && [ "$told" -lt "$part_end" ] ||
    e2e_fail "the host was not lost while the Confederacy moved in turn 1"

[ "$(box_count "$union" "You are now the host computer")" -eq 0 ] ||
    e2e_fail "the Union player became a host as well"
[ "$(box_count "$caller" "You are now the host computer")" -eq 1 ] ||
    e2e_fail "the caller was made host more than once"
[ "$(box_count "$caller" "You are the Commander for your side")" -eq 1 ] ||
    e2e_fail "the caller was told more than once that he commands his side"

phases=$(phase_count "$caller/driver.out")
[ "$(phase_count "$union/driver.out")" -eq "$phases" ] ||
    e2e_fail "the caller ended $phases phases, the Union player $(phase_count "$union/driver.out")"
grep '^unscripted' "$caller/driver.out" "$union/driver.out" "$host/driver.out"
for home in "$host" "$caller" "$union"; do
    show_error_logs "$home"
    check_no_refusal "$home"
done
compare_phase_runs "$caller" "$host" 0
compare_phase_runs "$caller" "$union" 0
e2e_pass
