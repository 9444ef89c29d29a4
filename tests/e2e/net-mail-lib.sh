# Functions shared by the network and e-mail runs (sourced after e2e-lib.sh, never run).
#
# A computer writes its battle at every phase end into Logs/phase-T<turn>-P<phase>.btl. The
# engine numbers phases per side, so the same name comes back for the other side's phase; the
# collector copies each file as soon as its line appears, under its place in the sequence.

# collect_phases <home> [tag]: in the background, copies every battle file the driver of that
# home reports into <home>/Logs/collected/<tag><nnn>-T<turn>.<phase>.btl. Its pid joins the test's
# processes and is kept in COLLECTOR_PID. One collector per run of a driver in that home.
collect_phases() {
    local home=$1 tag=${2:-}
    mkdir -p "$home/Logs/collected"
    (
        local done=0 total line label path
        while :; do
            total=0
            [ -f "$home/driver.out" ] && total=$(grep -c '^phase ' "$home/driver.out")
            while [ "$done" -lt "$total" ]; do
                done=$((done + 1))
                line=$(grep '^phase ' "$home/driver.out" | sed -n "${done}p")
                label=${line#phase }
                label=${label%% *}
                path=${line##* }
                cp "$home/$path" "$(printf '%s/Logs/collected/%s%03d-T%s.btl' "$home" "$tag" "$done" "$label")"
            done
            sleep 0.1
        done
    ) &
    COLLECTOR_PID=$!
    E2E_PIDS+=("$COLLECTOR_PID")
}

# collected_count <home>: how many phase ends that home's driver reported so far.
collected_count() {
    if [ -f "$1/driver.out" ]; then
        grep -c '^phase ' "$1/driver.out"
    else
        echo 0
    fi
}

# wait_collected <home> <count> <seconds> [tag]: 0 once the collector holds that many files.
wait_collected() {
    local deadline=$((SECONDS + $3)) tag=${4:-}
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(find "$1/Logs/collected" -name "$tag*.btl" | wc -l)" -ge "$2" ] && return 0
        sleep 0.1
    done
    echo "only $(find "$1/Logs/collected" -name "$tag*.btl" | wc -l) of $2 phase files collected in $(basename "$1")"
    return 1
}

# compare_phase_runs <first home> <second home> [offset]: the second home's phase ends are those
# of the first home's from the offset on (by default its last ones: a later joiner saw fewer), the
# same phases in the same order, and each pair of battles compares equal. Fails with the first
# differing line.
compare_phase_runs() {
    local first=("$1"/Logs/collected/*.btl) second=("$2"/Logs/collected/*.btl)
    local offset=${3:-$((${#first[@]} - ${#second[@]}))}
    local i a b
    [ -e "${second[0]}" ] || e2e_fail "no phase files in $(basename "$2")"
    [ "$offset" -ge 0 ] && [ $((offset + ${#second[@]})) -le ${#first[@]} ] ||
        e2e_fail "$(basename "$2") saw phase ends that $(basename "$1") did not"
    for ((i = 0; i < ${#second[@]}; i++)); do
        a=${first[$((i + offset))]}
        b=${second[$i]}
        [ "${a##*-T}" = "${b##*-T}" ] ||
            e2e_fail "phase order differs: $(basename "$a") against $(basename "$b")"
        compare_battles "$a" "$b" "$1" ||
            e2e_fail "battles differ after phase ${b##*-T} ($(basename "$1") against $(basename "$2"))"
    done
    echo "$(basename "$1") and $(basename "$2") equal after ${#second[@]} phase ends"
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
