#!/usr/bin/env bash
# Record and replay on the shortened battle (the whole one with E2E_FULL set): one program records
# a battle the computer opponent plays on both sides to its end; a second program replays the
# record. After every phase and at the end the two battles are the same, and no record is refused.
source "$(dirname "$0")/e2e-lib.sh"
e2e_init RecordReplay${E2E_FULL:+Long} "$@"

e2e_home recorder
recorder=$E2E_HOME
# Seconds each program may take, so that both stay below the ctest time-out and a slow run keeps
# its logs.
play_limit=240
if [ -n "${E2E_FULL:-}" ]; then play_limit=1400; else shorten_battle "$recorder"; fi
cat >"$recorder/record.txt" <<'SCRIPT'
file Saves/battle.btr
file Scenarios/main.scn
on start command 1005 command 101
on end write Logs/final.btl quit
SCRIPT
e2e_start "$recorder" "$recorder/record.txt" -- -l -C
e2e_wait_exit "$E2E_PID" "$play_limit" || e2e_fail "the recording program did not end"
cat "$recorder/driver.out"
grep -q "^end$" "$recorder/driver.out" || e2e_fail "the recorded battle did not end"
[ -s "$recorder/Saves/battle.btr" ] || e2e_fail "no record written"

e2e_home player
player=$E2E_HOME
[ -n "${E2E_FULL:-}" ] || shorten_battle "$player"
cp "$recorder/Saves/battle.btr" "$player/Saves/battle.btr"
cat >"$player/replay.txt" <<'SCRIPT'
file Saves/battle.btr
box "End of Battle Replay" ok write Logs/final.btl
on start command 107
on box "End of Battle Replay" quit
SCRIPT
e2e_start "$player" "$player/replay.txt" -- -l
e2e_wait_exit "$E2E_PID" "$play_limit" || e2e_fail "the replaying program did not end"
cat "$player/driver.out"
grep -q "^box ok End of Battle Replay" "$player/driver.out" || e2e_fail "the replay did not end"

for home in "$recorder" "$player"; do
    if grep -q "^error" "$home/driver.out"; then e2e_fail "driver errors: $(grep '^error' "$home/driver.out")"; fi
    if grep -rq "Error reading from replay file" "$home/driver.out" "$home/Logs"; then
        e2e_fail "a record was refused in $(basename "$home")"
    fi
    e2e_check_no_errors "$home"
done

# The same phases in the same order, each the same battle, and the same final battle.
recorded=$(awk '$1 == "phase" { print $3 }' "$recorder/driver.out")
replayed=$(awk '$1 == "phase" { print $3 }' "$player/driver.out")
[ -n "$recorded" ] || e2e_fail "no phase ended in the recording"
[ "$recorded" = "$replayed" ] || e2e_fail "phases recorded: $recorded; replayed: $replayed"
for phase in $recorded final.btl; do
    file=$(basename "$phase")
    compare_battles "$recorder/Logs/$file" "$player/Logs/$file" "$player" ||
        e2e_fail "the replay differs from the recording in $file"
done
echo "$(echo "$recorded" | wc -l) phases and the final battle the same"
e2e_pass
