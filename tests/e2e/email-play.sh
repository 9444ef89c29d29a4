#!/bin/bash
# Play by e-mail between two homes, A (setting "encrypt" on) and B, each turn played by the
# computer opponent for the mover's side, on the shortened sample battle (the whole one with
# E2E_FULL): A1 Union turn 1 -> B1 (replay, Confederate turn 1) -> A2 (a wrong password first,
# then the right one; replay, Union turn 2) -> B2 (replay, Confederate turn 2: the end of the
# shortened battle) -> A3 (the replay of the last turn). The whole battle goes on the same way.
# Checked: each file carries the battle its writer had (read by the Qt-free e-mail reader) and
# each home reads exactly that; every replay ends in the battle the writer had at the end of its
# turn, phase by phase; the dice seed is the file's, the same in both homes for one file; the
# wrong password is refused with the title line showing " (Completed)"; no file the program
# writes holds a password, nor the battle in clear outside the message log; "Saves" holds no
# "pbemail.xxx" or "pbemail.zzz", and "pbemail.yyy" is readable by its owner only.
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
# Whatever is newer than this was written during the run.
touch "$E2E_WORK/homes-made"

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
    wait_for_regex "$home/driver.out" '^box ok (Battle file is ready|End of Play-by-Email game)' "$E2E_WAIT" ||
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
    local saved read
    saved=$(awk '$1 == "readback" { print $3; exit }' "$1/driver-$2.out")
    read=$(awk '$1 == "readback" { print $4; exit }' "$1/driver-$2.out")
    [ -n "$saved" ] || e2e_fail "$2 read no turn back"
    cmp -s "$1/$saved" "$decoded/$4.btl" || e2e_fail "$2 did not read the battle $4 wrote"
    compare_battles "$decoded/$4.btl" "$1/$read" "$3" ||
        e2e_fail "the engine in $2 does not hold the battle $4 wrote"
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

# peek_seed <home> <tag>: that home opens the file it has just written, as the other side would
# (whose password is not set yet), and draws its seed; the replay is declined and the run ended.
peek_seed() {
    printf '%s\n' 'box "battle replay" cancel' >"$E2E_WORK/$2.txt"
    e2e_start "$1" "$E2E_WORK/$2.txt" -- -C -e -L2 -o game.bte
    local pid=$E2E_PID
    wait_for_regex "$1/driver.out" '^box cancel .*battle replay' "$E2E_WAIT" || e2e_fail "$2: the file did not open"
    e2e_stop "$pid"
    mv "$1/driver.out" "$1/driver-$2.out"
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
# The same file read in A: the seed B draws from it below is the one drawn here.
peek_seed "$home_a" a1-peek

# Round trips: each home reads the other's file, watches its replay and plays its side, until a
# run reaches the end of the battle; the other home then watches the last replay.
writer_home=$home_a
writer_tag=a1
turns_a=1
turns_b=0
ended=
for ((run = 0; run < 40; run++)); do
    if [ "$writer_home" = "$home_a" ]; then
        home=$home_b tag=b$((++turns_b)) password=$pass_b opponent=Union command=906
    else
        home=$home_a tag=a$((++turns_a)) password=$pass_a opponent=Rebel command=902
    fi
    writer_from=$(($(phases_of "$writer_home" "$writer_tag") - per_side + 1))
    if [ -n "$ended" ]; then
        # The last replay: it ends the battle in this home as well.
        {
            echo "password $password"
            echo "box \"Do you want to see the $opponent battle replay\" yes"
            common_rules "$tag"
        } >"$E2E_WORK/$tag.txt"
        e2e_start "$home" "$E2E_WORK/$tag.txt" -- -C -e -L2 -o game.bte
        last_pid=$E2E_PID
        wait_for_exact "$home/driver.out" end 300 || e2e_fail "$tag: the replay did not end the battle"
        # The battle's end comes before its boxes; after the replay's own end box the local turn
        # starts with a new message log, and the run is ended only once that log is made.
        wait_for_regex "$home/driver.out" '^box ok End of Battle Replay' "$E2E_WAIT" ||
            e2e_fail "$tag: the replay did not end"
        wait_for_regex "$home/driver.out" '^readback ' "$E2E_WAIT" ||
            e2e_fail "$tag: the local turn did not start after the replay"
        for ((k = 1; k <= $(phase_count "$home/driver.out"); k++)); do
            phase_file "$home" "$tag" "$home/driver.out" "$k" >/dev/null
        done
        e2e_stop "$last_pid"
        mv "$home/driver.out" "$home/driver-$tag.out"
        seeds_match "$home" "$tag" "$writer_tag"
        [ -f "$home/Logs/replayed-$tag.btl" ] || e2e_fail "$tag: the replay did not end"
        compare_battles "$writer_home/Logs/sent-$writer_tag.btl" "$home/Logs/replayed-$tag.btl" \
            "$writer_home" || e2e_fail "the replay in $tag does not end in the battle of $writer_tag"
        [ "$(phases_of "$home" "$tag")" -eq "$per_side" ] || e2e_fail "$tag did not replay the last turn"
        same_phases "$writer_home" "$writer_tag" "$writer_from" "$home" "$tag" 1 "$per_side"
        break
    fi
    {
        if [ "$tag" = a2 ]; then
            # A wrong password first: refused (the file layer's two boxes), the program's title
            # line (the status line's first pane) ends " (Completed)"; then File > Open with the
            # right one.
            echo "password $wrong"
            echo 'box "game.bte file data error" ok'
            echo 'box "Error reading battle file" ok'
            echo 'on status " (Completed)" shot completed command 102'
            echo "file Saves/game.bte"
        fi
        # Asked when the file is read, or at the first write when this side has none yet.
        echo "password $password"
        echo "box \"Do you want to see the $opponent battle replay\" yes"
        echo "on readback 1 command $command"
        common_rules "$tag"
    } >"$E2E_WORK/$tag.txt"
    play_turn "$home" "$tag" "$E2E_WORK/$tag.txt" -C -e -L2 -o game.bte
    out=$home/driver-$tag.out
    grep -q "^box yes Do you want to see the $opponent battle replay" "$out" ||
        e2e_fail "$tag was not offered the replay"
    if [ "$tag" = a2 ]; then
        # In this order: the wrong password, both boxes, the title line, the right password.
        order=$(awk '$1 == "password" { print "password" }
            /^box ok .*game.bte file data error/ { print "data" }
            /^box ok Error reading battle file/ { print "read" }
            /^shot completed / { print "completed" }' "$out" | paste -sd' ')
        [ "$order" = "password data read completed password" ] ||
            e2e_fail "a2: the wrong password was not refused as it should be: $order"
        [ "$(grep -c '^seed ' "$out")" -eq 2 ] || e2e_fail "a2: the file was not read twice"
    fi
    seeds_match "$home" "$tag" "$writer_tag"
    received "$home" "$tag" "$writer_home" "$writer_tag"
    [ "$(phases_of "$home" "$tag")" -eq $((2 * per_side)) ] || e2e_fail "$tag did not replay and play a turn"
    same_phases "$writer_home" "$writer_tag" "$writer_from" "$home" "$tag" 1 "$per_side"
    if [ "$tag" = b1 ]; then
        seeds_match "$home_a" a1-peek a1
    fi
    grep -qx end "$out" && ended=1
    other=$([ "$home" = "$home_a" ] && echo "$home_b" || echo "$home_a")
    mail "$home" "$other" "$tag"
    [ "$tag" = b1 ] && { grep -qx "password 1 hash" "$decoded/b1.txt" || e2e_fail "b1: B's password is not stored hashed"; }
    writer_home=$home
    writer_tag=$tag
done
[ -n "$ended" ] || e2e_fail "the battle did not end"
[ "$turns_a" -ge 3 ] || e2e_fail "only $turns_a runs in A: fewer than two round trips"
[ "$(grep -c '^shot completed' "$home_a/driver-a2.out")" -eq 1 ] || e2e_fail "a2: the title never showed (Completed)"

# What the program wrote in either home: no password, no battle in clear but the message log.
# Lines of the battles that only a battle file holds: the state of their units (one line each).
cat "$decoded"/*.btl | awk '$1 == 1 && NF >= 11' | sort -u >"$decoded/marks"
[ -s "$decoded/marks" ] || e2e_fail "no lines to recognise the battle by"
for home in "$home_a" "$home_b"; do
    name=$(basename "$home")
    # Everything written during the run but the driver's own files (its output, phase ends,
    # battles it wrote and its grabs) and the scripts.
    written=$(find "$home" -type f -newer "$E2E_WORK/homes-made" ! -path "$home/shots/*" \
        ! -name 'driver*.out' ! -name script.txt ! -name 'phase-T*.btl' ! -name 'sent-*.btl' \
        ! -name 'replayed-*.btl' ! -name 'readback-*.btl')
    [ -n "$written" ] || e2e_fail "nothing written in $name"
    for secret in "$pass_a" "$pass_b" "$wrong"; do
        # shellcheck disable=SC2086
        if grep -lF -- "$secret" $written; then
            e2e_fail "a password is written in $name"
        fi
    done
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
