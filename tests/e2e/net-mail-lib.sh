# Functions shared by the network and e-mail runs (sourced after e2e-lib.sh, never run).
#
# A computer writes its battle at every phase end into Logs/phase-T<turn>-P<phase>.btl. The
# engine numbers phases per side, so the same name comes back for the other side's phase, often
# within a fraction of a second. So each of those names is made a named pipe before the run: the
# driver's write waits for its reader, and every write is kept whole under its own name.

# capture_phases <home> <tag> [last turn]: pipes in place of the phase files of turns 1 to the last
# turn (2 unless the whole battle is played), each read into
# Logs/captured/<tag>/T<turn>.<phase>-<n>.btl for its n-th write. The readers' pids are in
# CAPTURE_PIDS and join the test's processes.
capture_phases() {
    local home=$1 tag=$2 turns=${3:-$([ -n "${E2E_FULL:-}" ] && echo 12 || echo 2)} turn phase
    local into="$home/Logs/captured/$tag"
    mkdir -p "$into"
    CAPTURE_PIDS=()
    for ((turn = 1; turn <= turns; turn++)); do
        for phase in 0 1 2 3; do
            local pipe="$home/Logs/phase-T$turn-P$phase.btl"
            rm -f "$pipe"
            mkfifo "$pipe"
            # Shell built-ins only: a reader ended by its pid leaves no child behind.
            (
                n=0
                while :; do
                    n=$((n + 1))
                    content=
                    { IFS= read -r -d '' content || :; } <"$pipe"
                    printf '%s' "$content" >"$into/T$turn.$phase-$n.part"
                    mv "$into/T$turn.$phase-$n.part" "$into/T$turn.$phase-$n.btl"
                done
            ) &
            CAPTURE_PIDS+=("$!")
            E2E_PIDS+=("$!")
        done
    done
}

# stop_capture <home>: ends this run's readers by their pids; the pipes become plain files again.
stop_capture() {
    local pid
    for pid in "${CAPTURE_PIDS[@]}"; do
        e2e_stop "$pid"
    done
    find "$1/Logs" -maxdepth 1 -type p -delete
}

# phase_count <driver output>: how many phase ends that run reported.
phase_count() {
    if [ -f "$1" ]; then
        grep -c '^phase ' "$1"
    else
        echo 0
    fi
}

# phase_file <home> <tag> <driver output> <k>: the battle of the k-th phase end that run reported
# (from 1), once its reader has kept it; fails when it does not come.
phase_file() {
    local line label n file
    line=$(grep '^phase ' "$3" | sed -n "$4p")
    label=$(awk '{ print $2 }' <<<"$line")
    [ -n "$label" ] || e2e_fail "no phase end $4 in $3"
    # A driver that names the side in the file's name writes each phase end under its own name.
    file=$(awk '{ print $3 }' <<<"$line")
    if [[ "$file" == *-S[0-9]-P* ]]; then
        [ -f "$1/$file" ] || e2e_fail "phase end $4 ($label) of $3 has no file"
        echo "$1/$file"
        return 0
    fi
    n=$(grep '^phase ' "$3" | head -n "$4" | awk -v l="$label" '$2 == l' | wc -l)
    file="$1/Logs/captured/$2/T$label-$n.btl"
    wait_for_file "$file" "$E2E_WAIT" >&2 || e2e_fail "phase end $4 ($label) of $3 was not kept"
    echo "$file"
}

# compare_phase_runs <home> <home> [offset]: the second home's phase ends are those of the first
# home's from the offset on (by default its last ones: a later joiner saw fewer), the same phases
# in the same order, and each pair of battles compares equal. Fails with the first differing line.
# Each home's run is tagged "run" and reports into driver.out.
compare_phase_runs() {
    local first=$1 second=$2 count_a count_b offset i a b
    count_a=$(phase_count "$first/driver.out")
    count_b=$(phase_count "$second/driver.out")
    offset=${3:-$((count_a - count_b))}
    [ "$count_b" -gt 0 ] || e2e_fail "no phase ends in $(basename "$second")"
    [ "$offset" -ge 0 ] && [ $((offset + count_b)) -le "$count_a" ] ||
        e2e_fail "$(basename "$second") saw phase ends that $(basename "$first") did not"
    for ((i = 1; i <= count_b; i++)); do
        a=$(phase_file "$first" run "$first/driver.out" $((i + offset)))
        b=$(phase_file "$second" run "$second/driver.out" "$i")
        [ "$(basename "${a%-*}")" = "$(basename "${b%-*}")" ] ||
            e2e_fail "phase order differs: $(basename "$a") against $(basename "$b")"
        compare_battles "$a" "$b" "$first" ||
            e2e_fail "battles differ after phase end $i of $(basename "$second") ($(basename "${b%-*}"))"
    done
    echo "$(basename "$first") and $(basename "$second") equal after $count_b phase ends"
}

# check_no_refusal <home>: no received message was refused there.
check_no_refusal() {
    local log
    for log in "$1"/Logs/*rror*; do
        [ -f "$log" ] || continue
        if grep -q "refused" "$log"; then
            e2e_fail "a message was refused in $(basename "$1"): $(grep -m1 refused "$log")"
        fi
    done
    return 0
}

# show_error_logs <home>: what the error log holds, for the test's output.
show_error_logs() {
    local log
    for log in "$1"/Logs/*rror*; do
        [ -s "$log" ] && { echo "--- $(basename "$1")/Logs/$(basename "$log"):"; head -20 "$log"; }
    done
    return 0
}

# driver_port <home> <seconds>: the port that home's driver reported, on standard output.
driver_port() {
    wait_for_line "$1/driver.out" "port " "$2" >&2 || return 1
    grep -m1 '^port ' "$1/driver.out" | awk '{ print $2 }'
}

# box_count <home> <text>: how many boxes holding the text that home's driver answered.
box_count() {
    [ -f "$1/driver.out" ] || { echo 0; return; }
    grep -c -- "^box .*$2" "$1/driver.out"
}

# wait_for_exact <file> <line> <seconds>: 0 once the file holds exactly that line.
wait_for_exact() {
    local deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ -f "$1" ] && grep -qxF -- "$2" "$1" && return 0
        sleep 0.1
    done
    echo "no line '$2' in $1 within $3 s"
    return 1
}

# wait_for_regex <file> <extended regular expression> <seconds>: 0 once a line of the file matches.
wait_for_regex() {
    local deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ -f "$1" ] && grep -qE -- "$2" "$1" && return 0
        sleep 0.1
    done
    echo "no line matching '$2' in $1 within $3 s"
    return 1
}

# short_battle <home>: the shortened sample battle, unless the whole one is asked for (E2E_FULL).
short_battle() {
    [ -n "${E2E_FULL:-}" ] || shorten_battle "$1"
}
