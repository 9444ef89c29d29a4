#!/bin/bash
# Play by e-mail between two homes, A (setting "encrypt" on) and B, two round trips on the
# shortened sample battle, each turn played by the computer opponent for the mover's side:
#   A1 Union turn 1 -> B1 (replay, Confederate turn 1) -> A2 (a wrong password first, then the
#   right one; replay, Union turn 2) -> B2 (replay, Confederate turn 2: the end) -> A3 (replay).
# Checked: each file carries the battle its writer had (read by the Qt-free e-mail reader); every
# replay ends in the battle the writer had at the end of its turn; the dice seed each home draws
# is the file's; the wrong password is refused with the title showing " (Completed)"; no file the
# program writes holds a password, nor the battle in clear outside the message log; "Saves" holds
# no "pbemail.xxx" or "pbemail.zzz", and "pbemail.yyy" is readable by its owner only.
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/net-mail-lib.sh"
e2e_init EmailTwoHomes${E2E_FULL:+Long} "$@"
decode=$(dirname "$E2E_DRIVER")/e2e_email_decode
[ -x "$decode" ] || e2e_fail "no e-mail file reader at $decode"

pass_a=amber-union-41
pass_b=basalt-rebel-17
wrong=not-the-key-9

e2e_home a
home_a=$E2E_HOME
short_battle "$home_a"
e2e_option "$home_a" encrypt 1
e2e_home b
home_b=$E2E_HOME
short_battle "$home_b"
decoded=$E2E_WORK/decoded
mkdir -p "$decoded"

# The boxes every turn answers the same way.
common_rules() {
    cat <<SCRIPT
dialog ReportOKCancelDialog ok
dialog BlankDialog ok
dialog VictoryLeader ok
box "Time limit reached" ok
box "End of Play-By-E-Mail local control" ok
box "ready to be E-Mailed" ok
box "End of Play-by-Email game" ok
box "End of Battle Replay" ok write Logs/replayed-$1.btl
on log "e-mail battle file written" write Logs/sent-$1.btl
SCRIPT
}

# play_turn <home> <tag> <script> <command line ...>: one driver run in that home, until its
# e-mail file is written and the phase ends it reported are collected; then it is ended by its pid
# and its output kept as driver-<tag>.out.
play_turn() {
    local home=$1 tag=$2 script=$3 pid
    shift 3
    e2e_start "$home" "$script" -- "$@"
    pid=$E2E_PID
    wait_for_file "$home/Logs/sent-$tag.btl" 300 || e2e_fail "$tag wrote no e-mail file"
    # The player is told last: the file is whole by then.
    wait_for_regex "$home/driver.out" '^box ok (Battle file is ready|End of Play-by-Email game)' 30 ||
        e2e_fail "$tag: the player was not told that the file is written"
    # Every reported phase end kept, then the run ended.
    local k
    for ((k = 1; k <= $(phase_count "$home/driver.out"); k++)); do
        phase_file "$home" "$tag" "$home/driver.out" "$k" >/dev/null
    done
    e2e_stop "$pid"
    grep '^unscripted\|^error' "$home/driver.out"
    mv "$home/driver.out" "$home/driver-$tag.out"
}

# received <home> <tag> <writer's home> <writer's tag>: the battle that run read is the one the
# file carried, byte for byte, and the replay it watched ended in the battle the writer had.
received() {
    local saved
    saved=$(awk '$1 == "readback" { print $3; exit }' "$1/driver-$2.out")
    [ -n "$saved" ] || e2e_fail "$2 read no turn back"
    cmp -s "$1/$saved" "$decoded/$4.btl" || e2e_fail "$2 did not read the battle $4 wrote"
    [ -f "$1/Logs/replayed-$2.btl" ] || e2e_fail "$2: the replay did not end"
    compare_battles "$3/Logs/sent-$4.btl" "$1/Logs/replayed-$2.btl" "$3" ||
        e2e_fail "the replay in $2 does not end in the battle of $4"
}

# phases_of <home> <tag>: how many phase ends that run reported.
phases_of() {
    grep -c '^phase ' "$1/driver-$2.out"
}

# mail <from home> <to home> <tag>: the file goes to the other home, read by the Qt-free reader
# first: it carries the battle its writer had when it was written.
mail() {
    "$decode" "$1/Saves/game.bte" --battle "$decoded/$3.btl" --log "$decoded/$3.log" \
        >"$decoded/$3.txt" || e2e_fail "$3: the e-mail file does not read: $(cat "$decoded/$3.txt")"
    grep -qx "form pemx" "$decoded/$3.txt" || e2e_fail "$3: the file is not enciphered"
    compare_battles "$1/Logs/sent-$3.btl" "$decoded/$3.btl" "$1" ||
        e2e_fail "$3: the file does not carry the battle its writer had"
    cp "$1/Saves/game.bte" "$2/Saves/game.bte"
}

# seeds_match <home> <tag>: every seed that run drew is the seed of the file it read.
seeds_match() {
    local file_seed seeds
    file_seed=$(awk '$1 == "seed" { print $2 }' "$decoded/$3.txt")
    seeds=$(awk '$1 == "seed" { print $2 }' "$1/driver-$2.out" | sort -u)
    [ -n "$seeds" ] || e2e_fail "$2 drew no seed"
    [ "$seeds" = "$file_seed" ] || e2e_fail "$2 drew seed(s) $seeds, the file gives $file_seed"
}

# same_phases <home> <tag> <from> <home> <tag> <from> <count>: that many phase ends of one run,
# from the given one on (counted from 1), equal those of the other run, in the same order.
same_phases() {
    local i a b
    for ((i = 0; i < $7; i++)); do
        a=$(phase_file "$1" "$2" "$1/driver-$2.out" $(($3 + i)))
        b=$(phase_file "$4" "$5" "$4/driver-$5.out" $(($6 + i)))
        [ "$(basename "${a%-*}")" = "$(basename "${b%-*}")" ] ||
            e2e_fail "phase $(basename "$a") against $(basename "$b")"
        compare_battles "$a" "$b" "$1" ||
            e2e_fail "the replay in $5 differs from the battle of $2 after phase $(basename "${a%-*}")"
    done
}

# A1: a new battle, the Union for A; its password is asked at the first enciphered write.
{
    echo "dialog NewModemDialog ok 101=1"
    echo "password $pass_a"
    echo "file Saves/game.bte"
    echo 'on title "Harrow Creek" command 902'
    common_rules a1
} >"$E2E_WORK/a1.txt"
play_turn "$home_a" a1 "$E2E_WORK/a1.txt" -C -e -L2 main.scn
# The phases of one side's turn, as the battle's rules count them.
per_side=$(phases_of "$home_a" a1)
[ "$per_side" -gt 0 ] || e2e_fail "a1 ended no phase"
mail "$home_a" "$home_b" a1
grep -qx "password 0 hash" "$decoded/a1.txt" || e2e_fail "a1: A's password is not stored hashed"
grep -qx "password 1 empty" "$decoded/a1.txt" || e2e_fail "a1: B's password is set before B wrote"

# B1: the Union's replay, then the Confederacy's turn 1; B's password asked at its first write.
{
    echo 'box "Do you want to see the Union battle replay" yes'
    echo "password $pass_b"
    echo 'on log "the local e-mail turn starts" command 906'
    common_rules b1
} >"$E2E_WORK/b1.txt"
play_turn "$home_b" b1 "$E2E_WORK/b1.txt" -C -e -L2 -o game.bte
grep -q "box yes Do you want to see the Union battle replay" "$home_b/driver-b1.out" ||
    e2e_fail "b1 was not offered the replay"
seeds_match "$home_b" b1 a1
received "$home_b" b1 "$home_a" a1
[ "$(phases_of "$home_b" b1)" -eq $((2 * per_side)) ] || e2e_fail "b1 did not replay and play a turn"
same_phases "$home_a" a1 1 "$home_b" b1 1 "$per_side"
mail "$home_b" "$home_a" b1
grep -qx "password 1 hash" "$decoded/b1.txt" || e2e_fail "b1: B's password is not stored hashed"

# A2: a wrong password first: refused (the file layer's two boxes), the program's title line (the
# status line's first pane) ends " (Completed)"; then File > Open with the right one.
{
    echo "password $wrong"
    echo "password $pass_a"
    echo 'box "game.bte file data error" ok'
    echo 'box "Error reading battle file" ok'
    echo 'on status " (Completed)" shot completed command 102'
    echo "file Saves/game.bte"
    echo 'box "Do you want to see the Rebel battle replay" yes'
    echo 'on log "the local e-mail turn starts" command 902'
    common_rules a2
} >"$E2E_WORK/a2.txt"
play_turn "$home_a" a2 "$E2E_WORK/a2.txt" -C -e -L2 -o game.bte
grep -q "^shot completed" "$home_a/driver-a2.out" || e2e_fail "a2: the title never showed (Completed)"
grep -q "^box ok Error reading battle file" "$home_a/driver-a2.out" || e2e_fail "a2: no read error told"
awk '$1 == "box" || $1 == "shot" || $1 == "password" || $1 == "seed" || $1 == "readback"' \
    "$home_a/driver-a2.out" | head -12
[ "$(grep -c '^password ' "$home_a/driver-a2.out")" -eq 2 ] ||
    e2e_fail "a2: the password was not asked twice"
[ "$(grep -c '^seed ' "$home_a/driver-a2.out")" -eq 2 ] || e2e_fail "a2: the file was not read twice"
seeds_match "$home_a" a2 b1
received "$home_a" a2 "$home_b" b1
[ "$(phases_of "$home_a" a2)" -eq $((2 * per_side)) ] || e2e_fail "a2 did not replay and play a turn"
same_phases "$home_b" b1 $((per_side + 1)) "$home_a" a2 1 "$per_side"
mail "$home_a" "$home_b" a2

# B2: the Union's turn 2 replayed, then the Confederacy's turn 2, the last.
{
    echo 'box "Do you want to see the Union battle replay" yes'
    echo "password $pass_b"
    echo 'on log "the local e-mail turn starts" command 906'
    common_rules b2
} >"$E2E_WORK/b2.txt"
play_turn "$home_b" b2 "$E2E_WORK/b2.txt" -C -e -L2 -o game.bte
grep -qx end "$home_b/driver-b2.out" || e2e_fail "b2 did not reach the end of the battle"
seeds_match "$home_b" b2 a2
received "$home_b" b2 "$home_a" a2
[ "$(phases_of "$home_b" b2)" -eq $((2 * per_side)) ] || e2e_fail "b2 did not replay and play a turn"
same_phases "$home_a" a2 $((per_side + 1)) "$home_b" b2 1 "$per_side"
mail "$home_b" "$home_a" b2

# A3: the second return; the replay of the last turn ends the battle at A as well.
{
    echo "password $pass_a"
    echo 'box "Do you want to see the Rebel battle replay" yes'
    echo 'on end write Logs/sent-a3.btl'
    common_rules a3
} >"$E2E_WORK/a3.txt"
e2e_start "$home_a" "$E2E_WORK/a3.txt" -- -C -e -L2 -o game.bte
a3_pid=$E2E_PID
wait_for_exact "$home_a/driver.out" end 300 || e2e_fail "a3: the replay did not end the battle"
for ((k = 1; k <= $(phase_count "$home_a/driver.out"); k++)); do
    phase_file "$home_a" a3 "$home_a/driver.out" "$k" >/dev/null
done
e2e_stop "$a3_pid"
mv "$home_a/driver.out" "$home_a/driver-a3.out"
seeds_match "$home_a" a3 b2
[ -f "$home_a/Logs/replayed-a3.btl" ] || e2e_fail "a3: the replay did not end"
compare_battles "$home_b/Logs/sent-b2.btl" "$home_a/Logs/replayed-a3.btl" "$home_b" ||
    e2e_fail "the replay in a3 does not end in the battle of b2"
[ "$(phases_of "$home_a" a3)" -eq "$per_side" ] || e2e_fail "a3 did not replay the last turn"
same_phases "$home_b" b2 $((per_side + 1)) "$home_a" a3 1 "$per_side"

# What the program wrote in either home: no password, no battle in clear but the message log.
for home in "$home_a" "$home_b"; do
    name=$(basename "$home")
    written=$(find "$home/Saves" "$home/Logs" "$home/config" -type f \
        ! -name 'phase-T*.btl' ! -name 'sent-*.btl' ! -name 'replayed-*.btl' ! -name 'readback-*.btl')
    for secret in "$pass_a" "$pass_b" "$wrong"; do
        # shellcheck disable=SC2086
        if grep -lF -- "$secret" $written "$home"/std*.out; then
            e2e_fail "a password is written in $name"
        fi
    done
    # Lines of the battle that only a battle file holds: the state of its units (one line each).
    awk '$1 == 1 && NF >= 11' "$decoded/b2.btl" | head -4 >"$decoded/marks"
    [ -s "$decoded/marks" ] || e2e_fail "no lines to recognise the battle by"
    for file in $written; do
        [ "$file" = "$home/Saves/pbemail.yyy" ] && continue
        if grep -qF -f "$decoded/marks" "$file"; then
            e2e_fail "the battle is written in clear in $name: ${file#"$home"/}"
        fi
    done
    for scratch in pbemail.xxx pbemail.zzz; do
        [ -e "$home/Saves/$scratch" ] && e2e_fail "$name: Saves/$scratch is left"
    done
    [ -f "$home/Saves/pbemail.yyy" ] || e2e_fail "$name: no message log"
    [ "$(stat -c %a "$home/Saves/pbemail.yyy")" = 600 ] ||
        e2e_fail "$name: Saves/pbemail.yyy is $(stat -c %a "$home/Saves/pbemail.yyy"), not owner-only"
    show_error_logs "$home"
done
e2e_pass
