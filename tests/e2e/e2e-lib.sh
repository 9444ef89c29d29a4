# Shared functions of the end-to-end tests (sourced, never run). Each test script:
#   source "$(dirname "$0")/e2e-lib.sh"
#   e2e_init <test name> "$@"      # the four arguments CMake passes; re-runs the script under its
#                                  # own xvfb-run server; exit 77 when the tools are missing
#   e2e_home a; home=$E2E_HOME     # a fresh home folder with its own Logs, Saves and profile
#   e2e_start "$home" script.txt -- -C -t main.scn; pid=$E2E_PID
#   wait_for_line "$home/driver.out" "end" "$E2E_WAIT" || e2e_fail "no end"
#   e2e_pass
# The logs, battle files, driver output and shots of a failing run are kept in
# <build>/e2e-failed/<test name>/.

set -u

# The screen of the virtual X server.
E2E_SCREEN="1280x1024x24"

# Seconds a test waits at most for the program's next line (a start, a box, a grab, an exit): enough
# for a loaded two-core machine running the sanitizer build. A wait ends as soon as its line
# comes, so a passing run never waits it out.
E2E_WAIT=120

# Skips the test (exit 77) when a tool is missing: the ones named, or with none named, those
# every test needs.
e2e_require_tools() {
    local tools=("$@") tool
    ((${#tools[@]})) || tools=(xvfb-run Xvfb xwd convert)
    for tool in "${tools[@]}"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

# e2e_init <test name> <driver> <battle compare> <build home> <failed folder> [more...]
e2e_init() {
    E2E_NAME=$1
    E2E_DRIVER=$(realpath "$2")
    E2E_COMPARE=$(realpath "$3")
    E2E_ART=$(realpath "$4")
    E2E_FAILED=$(realpath -m "$5/$E2E_NAME")
    E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    e2e_require_tools
    if [ -z "${E2E_IN_X:-}" ]; then
        # One X server for every process of this test; the script runs again inside it.
        E2E_IN_X=1 exec "$E2E_SOURCE/../../tools/xvfb-own" -s "-screen 0 $E2E_SCREEN" bash "$0" "$2" "$3" "$4" "$5"
    fi
    E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$E2E_NAME-XXXXXX")
    E2E_PIDS=()
    E2E_HOMES=()
    E2E_STARTED=$(date +%s.%N)
    rm -rf "$E2E_FAILED"
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local status=$?
    local pid
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        e2e_keep_running
    fi
    for pid in "${E2E_PIDS[@]}"; do
        e2e_stop "$pid"
    done
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        e2e_keep
    fi
    rm -rf "$E2E_WORK"
    exit "$status"
}

# What a program that still runs at a failure is doing: the stacks of its threads and of its
# own child processes (when gdb is installed) and the X server's screen, so that a wait that never
# ended shows where it stood.
e2e_keep_running() {
    local pid child
    mkdir -p "$E2E_FAILED"
    for pid in "${E2E_PIDS[@]}"; do
        kill -0 "$pid" 2>/dev/null || continue
        if command -v gdb >/dev/null 2>&1; then
            for child in "$pid" $(pgrep -P "$pid"); do
                timeout 60 gdb -p "$child" -batch -ex "thread apply all bt" \
                    >"$E2E_FAILED/stacks-$child.txt" 2>&1
            done
        fi
    done
    if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null 2>&1; then
        import -display "$DISPLAY" -window root "$E2E_FAILED/screen-at-failure.png" 2>/dev/null
    fi
}

# The logs, saves, battle files, scripts, driver output and shots of every home of this run.
e2e_keep() {
    local home name
    mkdir -p "$E2E_FAILED"
    for home in "${E2E_HOMES[@]}"; do
        name=$(basename "$home")
        mkdir -p "$E2E_FAILED/$name"
        cp -r "$home/Logs" "$home/Saves" "$home/config" "$E2E_FAILED/$name/" 2>/dev/null
        cp "$home"/*.out "$home"/*.txt "$home"/*.btl "$E2E_FAILED/$name/" 2>/dev/null
        [ -d "$home/shots" ] && cp -r "$home/shots" "$E2E_FAILED/$name/"
    done
    echo "kept the run in $E2E_FAILED"
}

# e2e_home <name>: a copy of the build's home folder (game files copied, art and media linked)
# with its own Logs, Saves and profile, in E2E_HOME.
e2e_home() {
    local home="$E2E_WORK/$1"
    local entry base
    mkdir -p "$home/Logs" "$home/Saves" "$home/config" "$home/shots"
    for entry in "$E2E_ART"/*; do
        base=$(basename "$entry")
        case "$base" in
        Logs | Saves) ;;
        Data | Maps | OOBs | Scenarios) cp -r "$entry" "$home/$base" ;;
        *) ln -s "$entry" "$home/$base" ;;
        esac
    done
    cat >"$home/config/zrk.ini" <<'PROFILE'
[Options]
onmap=1
delay=0
delayisai=0
delayinreplay=0
intro=0
sound=0
music=0
ask=0
save=0
PROFILE
    E2E_HOMES+=("$home")
    E2E_HOME=$home
}

# e2e_bench_battles <home>: the made benchmark battles (bench/game/) join that home's data, as in
# the benchmarks' home; the game's home holds only the battles a player is meant to play.
e2e_bench_battles() {
    cp -r "$E2E_SOURCE/../../bench/game/." "$1/"
}

# e2e_option <home> <key> <value>: one more "[Options]" value of that home's profile.
e2e_option() {
    printf '%s=%s\n' "$2" "$3" >>"$1/config/zrk.ini"
}

# shorten_battle <home>: the home's copy of main.scn ends after turn 2. The third line holds the
# date, side, phase, turn and last turn; the objectives' per-turn values ("7 x y <ranges> exit",
# ranges such as 1-6[50] 7-12[100]) must cover exactly the turns there are, so ranges that start
# later are dropped and those that run on end at turn 2.
shorten_battle() {
    local scenario="$1/Scenarios/main.scn"
    awk -v last=2 '
        NR == 3 { if (NF != 9) exit 1; $9 = last }
        NR > 3 && $1 == 7 && NF >= 5 {
            line = $1 " " $2 " " $3
            for (i = 4; i < NF; ++i) {
                token = $i
                if (match(token, /^[0-9]+-[0-9]+[[(]/)) {
                    split(token, bounds, /[-[(]/)
                    if (bounds[1] + 0 > last) continue
                    if (bounds[2] + 0 > last) sub(/-[0-9]+/, "-" last, token)
                }
                line = line " " token
            }
            $0 = line " " $NF
        }
        { print }' "$scenario" >"$scenario.new" || e2e_fail "unexpected third line in $scenario"
    mv "$scenario.new" "$scenario"
}

# wait_for_line <file> <text> <seconds>: 0 once a line of the file contains the text.
wait_for_line() {
    local deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ -f "$1" ] && grep -qF -- "$2" "$1"; then
            return 0
        fi
        sleep 0.1
    done
    echo "no line '$2' in $1 within $3 s"
    return 1
}

# wait_for_file <file> <seconds>
wait_for_file() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    echo "no file $1 within $2 s"
    return 1
}

# e2e_start <home> <script> -- <zrk's command line ...>: the driver in the background in that
# home; its output goes to <home>/driver.out and its shots to <home>/shots, and it runs the lines
# added to <home>/requests.txt (person-lib.sh). Its pid in E2E_PID, ended at the test's end if it
# still runs then.
e2e_start() {
    local home=$1 script=$2
    shift 2
    [ "${1:-}" = "--" ] && shift
    cp "$script" "$home/script.txt" 2>/dev/null || true
    (
        cd "$home" || exit 1
        export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy ZRK_CONFIG_DIR="$home/config"
        exec "$E2E_DRIVER" --script "$home/script.txt" --out "$home/driver.out" \
            --shots "$home/shots" --requests "$home/requests.txt" -- "$@" \
            >"$home/stdout.out" 2>"$home/stderr.out"
    ) &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
}

# e2e_stop <pid>: ends that process only, if it still runs.
e2e_stop() {
    if kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
    return 0
}

# e2e_wait_exit <pid> <seconds>: waits for that process to end; returns its exit code, or 124
# when it still runs after the time.
e2e_wait_exit() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            return $?
        fi
        sleep 0.1
    done
    echo "process $1 still runs after $2 s"
    return 124
}

# compare_battles <a> <b> [home]: the same battle apart from the spotted maps and the computer
# opponent's per-side state; prints the first differing line otherwise.
compare_battles() {
    local home=${3:-${E2E_HOMES[0]}}
    "$E2E_COMPARE" "$home" "$1" "$2"
}

# battle_sides <file> [home]: "side <n> mode <m> fog <0|1>" for both sides of the battle.
battle_sides() {
    local home=${2:-${E2E_HOMES[0]}}
    "$E2E_COMPARE" --sides "$home" "$1"
}

# battle_side_to_move <file>: the side to move (0 Union, 1 Confederacy) of a battle file, from its
# third line (date, side, phase, turn, last turn).
battle_side_to_move() {
    awk 'NR == 3 { print $6; exit }' "$1"
}

# e2e_check_no_errors <home>: the error log of that home holds nothing.
e2e_check_no_errors() {
    local log
    for log in "$1"/Logs/*rror*; do
        [ -s "$log" ] && e2e_fail "error log written in $(basename "$1"): $(head -5 "$log")"
    done
    return 0
}

e2e_fail() {
    echo "FAILED: $*"
    exit 1
}

e2e_pass() {
    awk -v from="$E2E_STARTED" -v to="$(date +%s.%N)" 'BEGIN { printf "passed in %.1f s\n", to - from }'
    exit 0
}

# wait_more <file> <extended regular expression> <lines before> <seconds>: 0 once more lines of
# the file match than before.
wait_more() {
    local deadline=$((SECONDS + $4))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(grep -cE -- "$2" "$1")" -gt "$3" ] && return 0
        sleep 0.1
    done
    echo "no new line matching '$2' in $1 within $4 s"
    return 1
}
