#!/usr/bin/env bash
# Hot-seat play in one window on the shortened battle (the whole one with E2E_FULL set): each
# side, while local, is given to the computer opponent; every hand-over saves the ".btt" and reads
# it back, greeting the side to move; at the first hand-over the previous player's part is replayed.
source "$(dirname "$0")/e2e-lib.sh"
e2e_init HotSeat${E2E_PART:+Replay}${E2E_FULL:+Long} "$@"

e2e_home hotseat
home=$E2E_HOME
# Seconds the battle may take, below the ctest time-out so that a slow run keeps its logs.
play_limit=240
if [ -n "${E2E_FULL:-}" ]; then play_limit=1500; else shorten_battle "$home"; fi
cat >"$home/hotseat.txt" <<'SCRIPT'
box "Ready for" ok
box "battle replay" yes once
box "battle replay" no
box "End of Battle Replay" ok write Logs/replay-end.btl
file Saves/battle.btt
on start command 902
on readback 1 command 906
on end quit
SCRIPT
e2e_start "$home" "$home/hotseat.txt" -- -C -t main.scn
pid=$E2E_PID
out="$home/driver.out"
wait_for_line "$out" "end" "$play_limit" || e2e_fail "the battle did not end"
e2e_wait_exit "$pid" "$E2E_WAIT" || e2e_fail "the program did not end after quit"
cat "$out"
cd "$home" || exit 1
if grep -q "^error" driver.out; then e2e_fail "driver errors: $(grep '^error' driver.out)"; fi

# The greetings alternate, starting with the Union, one more than the hand-overs.
mapfile -t greetings < <(sed -n 's/^box ok Ready for \(.*\) player$/\1/p' driver.out)
handovers=$(grep -c "^readback " driver.out)
echo "greetings: ${greetings[*]}; hand-overs: $handovers"
[ "$handovers" -ge 3 ] || e2e_fail "only $handovers hand-overs in a battle of two turns or more"
[ "${#greetings[@]}" -eq $((handovers + 1)) ] || e2e_fail "${#greetings[@]} greetings for $handovers hand-overs"
expected=Union
for greeting in "${greetings[@]}"; do
    [ "$greeting" = "$expected" ] || e2e_fail "greeting for $greeting where $expected was due"
    if [ "$expected" = Union ]; then expected=Confederate; else expected=Union; fi
done
grep -q "^file Saves/battle.btt" driver.out || e2e_fail "the hand-over did not save Saves/battle.btt"

# Each read-back: the greeting before it names the side to move, the battle equals the one saved
# and the fog-of-war flags are exchanged.
for n in $(seq 1 "$handovers"); do
    read -r _ _ saved read_back < <(grep "^readback $n " driver.out)
    greeting=$(grep -E "^(box ok Ready for|readback $n )" driver.out | grep -B1 "^readback $n " |
        head -1 | sed 's/^box ok Ready for \(.*\) player$/\1/')
    side=$(battle_side_to_move "$read_back")
    want=0
    [ "$greeting" = Confederate ] && want=1
    [ "$side" = "$want" ] || e2e_fail "read-back $n: the greeting named the $greeting, side $side moves"
    compare_battles "$saved" "$read_back" || e2e_fail "read-back $n differs from the battle saved"
    fog_saved=$(battle_sides "$saved" | awk '{ print $6 }' | tr '\n' ' ')
    fog_read=$(battle_sides "$read_back" | awk '{ print $6 }' | tac | tr '\n' ' ')
    [ "$fog_saved" = "$fog_read" ] ||
        e2e_fail "read-back $n: fog-of-war flags $fog_saved became $(battle_sides "$read_back" | awk '{ print $6 }' | tr '\n' ' ')"
    echo "read-back $n: side $side to move, equal to the battle saved, fog flags exchanged"
done

# The replay of the Union's first part ends in the battle as saved at the first hand-over
# (its own ctest entry, E2E_PART=replay).
[ -f Logs/replay-end.btl ] || e2e_fail "the replay did not end with its end box"
if [ "${E2E_PART:-}" = replay ]; then
    compare_battles Logs/readback-1-saved.btl Logs/replay-end.btl ||
        e2e_fail "the replay did not end in the battle as saved"
    echo "the replay ended in the battle as saved"
fi

e2e_check_no_errors "$home"
e2e_pass
