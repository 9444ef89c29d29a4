#!/usr/bin/env bash
# Runs the real program in test mode (-T), each case in its own copy of the build's home folder
# with its own profile (no intro, no sound or music, results on the map, no delays) and an empty
# "pass" file, which stops nothing.
#
# Usage: TestModeRun.sh <case> <zrk program> <battle_turn program> <build home> <output folder>
# Cases:
#   WholeBattleInTurns, WholeBattleInPhases  the sample battle to its end in a real window on a
#       virtual X server (-T -mt, -T -mp): exit code 0, "main" on standard output, a save of the
#       test battle after every phase that hands over to the next, the last one in the battle's last
#       turn, no stop of the computer opponent, no error log, a screenshot of the window.
#   ResultsInBoxesAtSpeedZeroEndsByItself  the sample battle in turns with results off the map
#       (report boxes) and every action delay 0: it ends by itself, as above, within 600 s (about
#       4 s), no report box waiting for a person.
#   MissingScenario, DataError  exit code 1 right after the run's one line on standard output.
#   SavedBattleInItsLastTurn  "-T -o" of a battle saved in its last turn plays on to the end.
#   PassStopsTheConfederacyInTurn2  on a copy of the sample battle cut to 2 turns, "pass" holding
#       "2B" stops the computer opponent when the Confederacy is to move in turn 2; the test then
#       ends the program by its process id.
# The screenshot is kept in <output folder>/<case>; so are the logs, battle files and outputs of a
# failing case. Exit 77 (skipped) when a window case lacks xvfb-run, xwininfo, xwd or convert.
set -uo pipefail
# Each run its own X server, its display chosen by the server (see tools/xvfb-own).
xvfb_own="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/xvfb-own"

# ---- inside the virtual X server: the program, the screenshot, the case's own watch
if [ "${1:-}" = --window ]; then
    shift
    case=$1 home=$2 limit=$3
    shift 3
    cd "$home" || exit 1
    "$@" >"$home/stdout.txt" 2>"$home/stderr.txt" &
    pid=$!
    # The main window: of the class "zrk", the largest of them (Qt keeps small helper windows of
    # the same class); its title changes with the battle.
    main_window() {
        xwininfo -root -tree | awk '/\("zrk" "zrk"\)/ {
            split($0, a, /\)  */); split(a[2], g, /[x+]/);
            if (g[1] * g[2] > best) { best = g[1] * g[2]; id = $1 } }
            END { if (best >= 400 * 300) print id }'
    }
    shot=$home/screenshot.png
    deadline=$((SECONDS + limit))
    stopped_at=""
    while kill -0 "$pid" 2>/dev/null; do
        # The picture once the battle is on the map: after the first phase's save.
        if [ ! -e "$shot" ] &&
            { [ -e "$home/main TEST TRIAL.btl" ] || [ -e "$home/short TEST TRIAL.btl" ]; }; then
            window=$(main_window)
            if [ -n "$window" ] && xwd -id "$window" -silent >"$home/shot.xwd" 2>/dev/null; then
                convert "xwd:$home/shot.xwd" "$shot" && rm -f "$home/shot.xwd"
            fi
        fi
        if [ "$case" = PassStopsTheConfederacyInTurn2 ] &&
            grep -q "AI stopped; toggle AI > Activate AI to restart" "$home/Logs/engine.log" 2>/dev/null; then
            [ -n "$stopped_at" ] || stopped_at=$SECONDS
            # The save of the phase that handed over follows the stop: wait for it (bounded).
            if [ -e "$home/short TEST TRIAL.btl" ] &&
                [ "$("$BATTLE_TURN" "short TEST TRIAL.btl" 2>/dev/null)" = "turn 2 of 2, side 1, phase 0" ]; then
                [ -e "$shot" ] || { window=$(main_window); [ -n "$window" ] &&
                    xwd -id "$window" -silent >"$home/shot.xwd" && convert "xwd:$home/shot.xwd" "$shot"; }
                echo "stopped: ended by the test" >"$home/ended-by-test"
                kill "$pid"
                break
            fi
            if [ $((SECONDS - stopped_at)) -ge 30 ]; then
                echo "the computer opponent stopped, but the trial file did not reach turn 2, side 1"
                kill "$pid"
                break
            fi
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "time-out: the program still ran after ${limit} s"
            echo "time-out" >"$home/timed-out"
            kill "$pid"
            break
        fi
        sleep 0.1
    done
    wait "$pid"
    echo $? >"$home/rc"
    exit 0
fi

case=$1
program=$(realpath "$2")
BATTLE_TURN=$(realpath "$3")
export BATTLE_TURN
build_home=$(realpath "$4")
out=$(realpath -m "$5")/$case
window_case=no
case "$case" in
WholeBattleInTurns | WholeBattleInPhases | PassStopsTheConfederacyInTurn2 | \
    ResultsInBoxesAtSpeedZeroEndsByItself) window_case=yes ;;
MissingScenario | DataError | SavedBattleInItsLastTurn) ;;
*)
    echo "unknown case $case"
    exit 2
    ;;
esac
if [ $window_case = yes ]; then
    for tool in xvfb-run xwininfo xwd convert identify; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
fi

rm -rf "$out"
mkdir -p "$out"
home=$(mktemp -d)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    [ -e "$home/screenshot.png" ] && cp "$home/screenshot.png" "$out/"
    if [ "$failures" -ne 0 ]; then
        mkdir -p "$out/Logs"
        cp -r "$home/Logs/." "$out/Logs/" 2>/dev/null
        cp "$home"/*.btl "$home"/Saves/* "$home"/stdout.txt "$home"/stderr.txt "$out/" 2>/dev/null
        echo "kept in $out"
    fi
    rm -rf "$home"
}
trap finish EXIT

# The home: the build's art, sounds and data linked, the scenarios copied (cases change them),
# empty logs and saves, the test profile and an empty "pass".
for entry in "$build_home"/*; do
    name=$(basename "$entry")
    case "$name" in Logs | Saves | Scenarios) continue ;; esac
    ln -s "$entry" "$home/$name"
done
cp -r "$build_home/Scenarios" "$home/Scenarios"
mkdir -p "$home/Logs" "$home/Saves" "$home/config"
printf '[Options]\nintro=0\nsound=0\nmusic=0\nonmap=1\ndelay=0\ndelayisai=0\ndelayinreplay=0\n' \
    >"$home/config/zrk.ini"
: >"$home/pass"

# A copy of a scenario with its phase line (the third) changed by an awk statement on its fields:
# $8 the turn, $9 the last turn.
scenario_copy() {
    awk "NR == 3 { $3 } { print }" "$home/Scenarios/$1" >"$home/Scenarios/$2"
}

# Runs the program in the home on the offscreen platform, bounded; sets rc.
run_offscreen() {
    local limit=$1
    shift
    (cd "$home" && SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen ZRK_CONFIG_DIR="$home/config" \
        timeout "$limit" "$program" "$@" >"$home/stdout.txt" 2>"$home/stderr.txt")
    rc=$?
}

# Runs the program in the home in a real window on its own virtual X server; sets rc.
run_window() {
    local limit=$1
    shift
    # The real X platform whatever the caller's environment holds; the null audio driver, so that
    # no sound error box stands in the way on a machine without a sound card.
    SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb ZRK_CONFIG_DIR="$home/config" \
        "$xvfb_own" -s "-screen 0 1280x1024x24" "$0" --window "$case" "$home" "$limit" \
        "$program" "$@"
    rc=$(cat "$home/rc" 2>/dev/null || echo "none")
}

expect_stdout() {
    if ! printf '%s\n' "$1" | cmp -s - "$home/stdout.txt"; then
        fail "standard output is not exactly \"$1\" and a line end:"
        od -c "$home/stdout.txt" | head -5
    fi
}

expect_rc() {
    [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"
}

expect_no_stop() {
    if grep -q "AI stopped; toggle AI > Activate AI to restart" "$home/Logs/engine.log"; then
        fail "the computer opponent was stopped"
    fi
}

expect_no_error_log() {
    if [ -e "$home/Logs/error.log" ]; then
        fail "the run wrote an error log:"
        head -5 "$home/Logs/error.log"
    fi
}

# Where a battle file stands, read back by the engine.
battle_turn() {
    (cd "$home" && "$BATTLE_TURN" "$1")
}

# A picture of the window, not a black or empty one.
expect_screenshot() {
    if [ ! -s "$home/screenshot.png" ]; then
        fail "no screenshot of the window was taken during the run"
        return
    fi
    local colours
    colours=$(identify -format %k "$home/screenshot.png")
    [ "$colours" -ge 16 ] || fail "the screenshot holds only $colours colours"
}

started=$SECONDS
case "$case" in
WholeBattleInTurns | WholeBattleInPhases)
    if [ "$case" = WholeBattleInTurns ]; then
        how=-mt
        phases_per_side=2 # the sample battle's turn: movement, then its separate melee phase
    else
        how=-mp
        phases_per_side=4 # movement, defensive fire, offensive fire, melee
    fi
    # Log level 2 writes a line for every save and every phase advance.
    run_window 900 -L2 -T "$how" main.scn
    expect_rc 0
    expect_stdout main
    expect_no_stop
    expect_no_error_log
    expect_screenshot
    read -r _ _ _ _ _ _ _ first last _ < <(sed -n 3p "$home/Scenarios/main.scn")
    phases=$(((last - first + 1) * 2 * phases_per_side))
    advances=$(grep -c "entering Scenario::NextPhase()" "$home/Logs/engine.log")
    # Each save names the file where it lies.
    saves=$(grep -cF "in XCWindow::WriteFile(), $(cd "$home" && pwd -P)/main TEST TRIAL.btl saved" \
        "$home/Logs/engine.log")
    all_saves=$(grep -c "in XCWindow::WriteFile(), .* saved" "$home/Logs/engine.log")
    echo "turns $first to $last, $phases phases; $advances phase ends, $saves saves of the test battle"
    [ "$advances" -eq "$phases" ] || fail "$advances phase ends, the battle has $phases phases"
    # Every phase end but the last, which ends the battle, hands over and saves.
    [ "$saves" -eq $((phases - 1)) ] || fail "$saves saves of the test battle for $phases phases"
    [ "$all_saves" -eq "$saves" ] || fail "$all_saves saves in all, $saves of the test battle"
    if [ -e "$home/main TEST TRIAL.btl" ]; then
        standing=$(battle_turn "main TEST TRIAL.btl")
        echo "the last save: $standing"
        # The last phase of a turn is the Confederate melee phase in both ways of play.
        [ "$standing" = "turn $last of $last, side 1, phase 3" ] ||
            fail "the last save stands at \"$standing\", not at the last phase of turn $last"
    else
        fail "no \"main TEST TRIAL.btl\""
    fi
    ;;
ResultsInBoxesAtSpeedZeroEndsByItself)
    # Results off the map: each reaction fire's report goes to a report box, shown only at an
    # action delay of 1024 ms or more; every delay stays 0 through the run.
    sed -i 's/^onmap=1$/onmap=0/' "$home/config/zrk.ini"
    run_window 600 -L2 -T -mt main.scn
    [ -e "$home/timed-out" ] && fail "the run did not end by itself within 600 s"
    expect_rc 0
    expect_stdout main
    expect_no_stop
    expect_no_error_log
    expect_screenshot
    if grep -q "DelayDetail().*, delay [1-9]" "$home/Logs/engine.log"; then
        fail "an action delay was not 0 during the run:"
        grep -m1 "DelayDetail().*, delay [1-9]" "$home/Logs/engine.log"
    fi
    echo "reaction fires chosen: $(grep -c "new _from" "$home/Logs/engine.log")," \
        "$(grep -c "entering Scenario::NextPhase()" "$home/Logs/engine.log") phase ends"
    ;;
MissingScenario)
    run_offscreen 120 -T -mt nothere.scn
    expect_rc 1
    # The file named where it would lie.
    expect_stdout "Unable to open scenario file $(cd "$home" && pwd -P)/Scenarios/nothere.scn"
    ;;
DataError)
    # Line 12 of the sample battle is a line of numbers; "x" is none.
    awk 'NR == 12 { $1 = "x" } { print }' "$home/Scenarios/main.scn" >"$home/Scenarios/bad.scn"
    run_offscreen 120 -T -mt bad.scn
    expect_rc 1
    expect_stdout "$(cd "$home" && pwd -P)/Scenarios/bad.scn file data error, at or before line 12"
    ;;
SavedBattleInItsLastTurn)
    # The program itself saves the battle in its last turn: the sample battle started in its last
    # turn, played in turns, leaves the trial file at its last phase.
    # shellcheck disable=SC2016 # an awk statement, for awk to expand
    scenario_copy main.scn last.scn '$8 = $9'
    run_offscreen 300 -T -mt last.scn
    expect_rc 0
    expect_stdout last
    if [ ! -e "$home/last TEST TRIAL.btl" ]; then
        fail "the first run saved no battle"
    else
        mv "$home/last TEST TRIAL.btl" "$home/Saves/final.btl"
        standing=$(battle_turn Saves/final.btl)
        echo "the saved battle: $standing"
        case "$standing" in "turn "*" of "*) ;; *) fail "the saved battle does not read: $standing" ;; esac
        read -r _ turn _ last _ <<<"${standing//,/}"
        [ "$turn" = "$last" ] || fail "the saved battle is not in its last turn: $standing"
        rm -f "$home/Logs/"*
        run_offscreen 300 -T -o final.btl
        expect_rc 0
        # The name of a battle opened is cut at ".scn" only: a saved battle keeps ".btl".
        expect_stdout final.btl
        expect_no_stop
        expect_no_error_log
        grep -qF "opening $(cd "$home" && pwd -P)/Saves/final.btl for reading" \
            "$home/Logs/engine.log" ||
            fail "the engine log shows no reading of the saved battle"
    fi
    ;;
PassStopsTheConfederacyInTurn2)
    # Objectives valued for ranges of turns ("7-12[100]") lose the turns after the new last one.
    awk -v last=2 'NR == 3 { $9 = last }
        NR > 3 { cut = 0; for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+-[0-9]+\[/) {
            split($i, turns, /[-[]/); value = substr($i, index($i, "["))
            if (turns[1] + 0 > last) { $i = ""; cut = 1 }
            else if (turns[2] + 0 > last) { $i = turns[1] "-" last value; cut = 1 }
        } if (cut) { $0 = $0; $1 = $1 } }
        { print }' "$home/Scenarios/main.scn" >"$home/Scenarios/short.scn"
    printf '2B' >"$home/pass"
    run_window 600 -L2 -T -mt short.scn
    stops=$(grep -c "AI stopped; toggle AI > Activate AI to restart" "$home/Logs/engine.log")
    [ "$stops" -eq 1 ] || fail "the computer opponent was stopped $stops times, expected once"
    [ -e "$home/ended-by-test" ] || fail "the program was not stopped in turn 2 with the Confederacy to move"
    [ -e "$home/short TEST TRIAL.btl" ] &&
        echo "the trial file: $(battle_turn "short TEST TRIAL.btl")"
    [ -s "$home/stdout.txt" ] && fail "the battle ended: $(cat "$home/stdout.txt")"
    expect_no_error_log
    expect_screenshot
    ;;
esac
echo "wall time of $case: $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
