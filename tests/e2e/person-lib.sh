# Playing as a person does (sourced after e2e-lib.sh, never run): each program on an X server of
# its own, driven only by mouse clicks and keys that xdotool sends to that server (XTest). The
# driver says where things are on the screen (the requests of its --requests file: "where",
# "find", "count", "state"), as a player sees them; it never acts for the player.
#
#   person_init                              # exit 77 without xdotool
#   person_display host                      # a new X server for the home "host"
#   e2e_start "$home" script.txt -- ...      # with DISPLAY set by person_start instead:
#   person_start "$home" script.txt -- ...
#   person_click "$home" where menu Modes    # a left click where the driver says
#   person_key "$home" ctrl+n

# Seconds a question to the driver may take.
PERSON_WAIT=$E2E_WAIT

person_init() {
    local tool
    for tool in xdotool import compare; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
    declare -gA PERSON_DISPLAY=()
}

# A failing run keeps a picture of each program's screen as it was (in that home's shots).
e2e_fail() {
    local home
    for home in "${!PERSON_DISPLAY[@]}"; do
        import -display "${PERSON_DISPLAY[$home]}" -window root "$home/shots/screen-at-failure.png" \
            2>/dev/null
    done
    echo "FAILED: $*"
    exit 1
}

# person_display <home>: an X server of its own for that home's program (a free display chosen by
# the server itself), so that no window of another program lies over its windows.
person_display() {
    local home=$1 file="$E2E_WORK/display-$(basename "$1")"
    Xvfb -displayfd 3 -screen 0 "$E2E_SCREEN" -nolisten tcp 3>"$file" 2>/dev/null &
    E2E_PIDS+=("$!")
    local deadline=$((SECONDS + E2E_WAIT))
    while ! grep -q '[0-9]' "$file" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no X server for $(basename "$home") within $E2E_WAIT s"
        sleep 0.1
    done
    PERSON_DISPLAY[$home]=":$(tr -d '[:space:]' <"$file")"
}

# person_start <home> <script> -- <command line>: e2e_start on that home's own X server.
person_start() {
    local home=$1
    DISPLAY=${PERSON_DISPLAY[$home]} e2e_start "$@"
}

# person_ask <home> <request> <answer start>: the request to that home's driver; prints the first
# answer line after it that starts with the words given. Fails on an error line or after the wait.
person_ask() {
    local home=$1 request=$2 answer=$3 out="$1/driver.out" before line
    before=$(wc -l <"$out")
    printf '%s\n' "$request" >>"$home/requests.txt"
    local deadline=$((SECONDS + PERSON_WAIT))
    while [ "$SECONDS" -lt "$deadline" ]; do
        line=$(tail -n +$((before + 1)) "$out" | grep -m1 -E "^($answer( |$)|error )")
        if [ -n "$line" ]; then
            if [[ "$line" == error* ]]; then
                echo "$line" >&2
                return 1
            fi
            echo "$line"
            return 0
        fi
        sleep 0.05
    done
    echo "$(basename "$home"): no answer '$answer' to '$request' within $PERSON_WAIT s" >&2
    return 1
}

# person_until <home> <request> <answer start> <extended regular expression>: the request asked
# again until its answer matches (an error line counts as no answer yet): the program takes the X
# input sent before in its own time, and its answers tell when it has. Prints the matching answer;
# fails after PERSON_WAIT seconds, printing the last answer to standard error.
person_until() {
    local home=$1 request=$2 answer=$3 want=$4 line deadline=$((SECONDS + PERSON_WAIT))
    while :; do
        if line=$(person_ask "$home" "$request" "$answer" 2>&1) && [[ "$line" =~ $want ]]; then
            echo "$line"
            return 0
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "$(basename "$home"): '$request' still answered '$line' after $PERSON_WAIT s" >&2
            return 1
        fi
        sleep 0.1
    done
}

# person_xdo <home> <xdotool arguments...>: xdotool on that home's X server.
person_xdo() {
    local home=$1
    shift
    DISPLAY=${PERSON_DISPLAY[$home]} xdotool "$@"
}

# person_click_at <home> <x> <y> <button> [key held]
person_click_at() {
    local home=$1 x=$2 y=$3 button=$4 held=${5:-}
    # Without --sync, which waits for ever when the pointer is there already; the server takes
    # the move before the click all the same.
    person_xdo "$home" mousemove "$x" "$y"
    if [ -n "$held" ]; then
        person_xdo "$home" keydown "$held" click "$button" keyup "$held"
    else
        person_xdo "$home" click "$button"
    fi
    # The program takes the click in its own time: what depends on it asks until it shows
    # (person_until); X input that follows comes after it all the same.
}

# person_click <home> <where words...>: a left click where the driver says the thing is.
person_click() {
    local home=$1 line request=where word
    shift
    # Each word quoted: menu texts hold blanks.
    for word in "$@"; do
        request+=" \"$word\""
    done
    # Asked until it is there: a menu's items once the click on the menu has opened it.
    line=$(person_until "$home" "$request" "at $1" "") || e2e_fail "$(basename "$home"): no $* to click"
    read -r -a at <<<"$line"
    person_click_at "$home" "${at[-2]}" "${at[-1]}" 1
}

# person_key <home> <keys...>: keys pressed in that home's main window, which takes the keyboard
# first (as a player clicks into it: without a window manager nothing else gives it).
person_key() {
    local home=$1 line
    shift
    line=$(person_ask "$home" "where main" "at main") || e2e_fail "$(basename "$home"): no main window"
    person_xdo "$home" windowfocus --sync "${line##* }"
    person_xdo "$home" key --delay 50 "$@"
}

# person_type <home> <window id> <text>: the window takes the keyboard, the text is typed.
person_type() {
    person_xdo "$1" windowfocus --sync "$2"
    person_xdo "$1" key ctrl+a
    person_xdo "$1" type --delay 30 "$3"
}

# person_dialog <home> <template> <text> [keys...]: the dialog the driver left up for the person:
# the text typed into its focused edit, then the keys (Return by default).
person_dialog() {
    local home=$1 template=$2 text=$3 line id
    shift 3
    wait_for_regex "$home/driver.out" "^dialog $template person " "$E2E_WAIT" ||
        e2e_fail "$(basename "$home"): no $template came up"
    line=$(grep "^dialog $template person " "$home/driver.out" | tail -1)
    id=${line##* }
    person_type "$home" "$id" "$text"
    person_xdo "$home" key --delay 50 "${@:-Return}"
}

# person_chat <home> <text>: a line typed into the chat window's input and sent with Enter.
person_chat() {
    local home=$1
    person_click "$home" control COMMDIALOG 101
    # The window under the pointer takes the keyboard: not the focus as the program may not have
    # set it yet, since it takes the click in its own time (the keys come after the click).
    local WINDOW
    eval "$(person_xdo "$home" getmouselocation --shell | grep '^WINDOW=')"
    person_type "$home" "$WINDOW" "$2"
    person_xdo "$home" key Return
}

# person_menu <home> <menu> <item>: the menu opened by a click on the menu bar, the item clicked.
person_menu() {
    person_click "$1" menu "$2"
    person_click "$1" item "$3"
}

# person_assign <host home> <organisation> [row]: in the host's Multi-Player Dialog, a player of
# the Union's list (his row, the second by default: 1) given that organisation of the Union's tree
# with "Assign". His row is waited for: the host lists a player once his side has come, which may
# be a while after the others have heard that he joined when his link is slow or loses packets.
person_assign() {
    local host=$1 organisation=$2 row=${3:-1} line
    person_menu "$host" Modes "Multi-Player Dialog..."
    line=$(person_until "$host" "where row MultiDialog 101 $row" "at row" "^at row") ||
        e2e_fail "no Union row $row"
    read -r -a at <<<"$line"
    person_click_at "$host" "${at[-2]}" "${at[-1]}" 1
    line=$(person_ask "$host" "where tree MultiDialog 103 \"$organisation\"" "at tree") ||
        e2e_fail "no $organisation in the Union's organisations"
    read -r -a at <<<"$line"
    person_click_at "$host" "${at[-2]}" "${at[-1]}" 1
    person_click "$host" control MultiDialog 105
}

# person_move <home>: a unit of the player's own moved by hand: its hex clicked on the map, its box
# clicked in the hex panel, the empty hex beside it right-clicked. Fails unless it arrived there.
person_move() {
    local home=$1 name line
    name=$(basename "$home")
    line=$(person_ask "$home" "find move" move) || e2e_fail "$name: no unit to move"
    read -r _ fx fy tx ty <<<"$line"
    person_select "$home" "$fx" "$fy"
    line=$(person_ask "$home" "where hex $tx $ty" "at hex") || e2e_fail "$name: hex $tx,$ty not in view"
    read -r -a at <<<"$line"
    person_click_at "$home" "${at[-2]}" "${at[-1]}" 3
    person_until "$home" "count $tx $ty" count "^count $tx $ty [1-9]" >/dev/null ||
        e2e_fail "$name: the unit of $fx,$fy did not reach $tx,$ty: $(status_of "$home")"
    echo "$name moved the unit of $fx,$fy to $tx,$ty by hand"
}

# person_select <home> <x> <y> [box]: the hex clicked on the map, then a unit's box in the hex
# panel (the top unit's by default).
person_select() {
    local home=$1 line
    line=$(person_ask "$home" "where hex $2 $3" "at hex") || e2e_fail "$(basename "$home"): hex $2,$3 not in view"
    read -r -a at <<<"$line"
    person_click_at "$home" "${at[-2]}" "${at[-1]}" 1
    # The hex panel shows that hex's units once the click made it the current hex.
    person_until "$home" current current "^current $2 $3 " >/dev/null ||
        e2e_fail "$(basename "$home"): the click did not make $2,$3 the current hex"
    person_click "$home" box "${4:-0}"
}

# person_objectives <home> <0|1>: the objectives shown or hidden with the key O, as the player
# toggles them.
person_objectives() {
    local state
    state=$(person_ask "$1" state state) || e2e_fail "$(basename "$1"): no state"
    [[ "$state" == *" objectives $2 "* ]] && return 0
    person_key "$1" o
    person_until "$1" state state " objectives $2 " >/dev/null ||
        e2e_fail "$(basename "$1"): the key O did not toggle the objectives"
}

# person_deselect <home>: an empty hex clicked, so that no units stay selected (the marks of a
# selection are the player's own, not the battle's).
person_deselect() {
    local home=$1 line
    line=$(person_ask "$home" "find empty" empty) || e2e_fail "$(basename "$home"): no empty hex"
    read -r _ x y <<<"$line"
    line=$(person_ask "$home" "where hex $x $y" "at hex") || e2e_fail "$(basename "$home"): hex $x,$y not in view"
    read -r -a at <<<"$line"
    person_click_at "$home" "${at[-2]}" "${at[-1]}" 1
}

# person_fire <home>: one shot by hand when a unit of the player's can fire at an enemy in view:
# the shooter's hex and box clicked, the target right-clicked in fire mode (Ctrl held while the
# window is in move mode). Returns 1 when nothing can fire.
person_fire() {
    local home=$1 line state held=
    line=$(person_ask "$home" "find fire" fire 2>/dev/null) || return 1
    read -r _ fx fy tx ty box <<<"$line"
    state=$(person_ask "$home" state state) || e2e_fail "$(basename "$home"): no state"
    [[ "$state" == *" move 1"* ]] && held=ctrl
    person_select "$home" "$fx" "$fy" "$box"
    line=$(person_ask "$home" "where hex $tx $ty" "at hex") || e2e_fail "target hex $tx,$ty not in view"
    read -r -a at <<<"$line"
    person_click_at "$home" "${at[-2]}" "${at[-1]}" 3 "$held"
    person_until "$home" "count $fx $fy" count " fired [1-9]" >/dev/null ||
        e2e_fail "$(basename "$home"): the unit of $fx,$fy did not fire at $tx,$ty: $(status_of "$home")"
    echo "$(basename "$home") fired from $fx,$fy at $tx,$ty by hand${held:+ (Ctrl held)}"
}

# person_turn <home> <side> <end>: the side's player, who has the window, moves one unit by hand in
# his movement phase and ends phases with Ctrl+N until a new driver line matches the end (an
# extended regular expression: the hand-over's greeting, the e-mail file's box).
person_turn() {
    local home=$1 side=$2 end=$3 out="$1/driver.out" state now phase moved= step ends before
    before=$(grep -cE -- "$end" "$out")
    # Eight phases at most, the state looked at once more after the last.
    for ((step = 1; step <= 9; step++)); do
        state=$(person_ask "$home" state state) || e2e_fail "$(basename "$home"): no state"
        read -r _ _ _ _ now _ phase _ <<<"$state"
        # The turn is over once its end line came or the other side moves: the end line comes
        # in the program's own time, perhaps after the state's answer.
        if [ "$step" -gt 1 ] && { [ "$now" != "$side" ] || [ "$(grep -cE -- "$end" "$out")" -gt "$before" ]; }; then
            wait_more "$out" "$end" "$before" "$E2E_WAIT" ||
                e2e_fail "$(basename "$home"): side $side's turn ended without its end line"
            [ -n "$moved" ] || e2e_fail "$(basename "$home"): side $side's turn ended without a move"
            return 0
        fi
        [ "$now" = "$side" ] || e2e_fail "$(basename "$home"): side $now moves where side $side should"
        [ "$step" -le 8 ] || break
        if [ "$phase" = 0 ] && [ -z "$moved" ]; then
            person_move "$home"
            moved=1
        fi
        # The player's selection is his own: he leaves none before he ends the phase.
        person_deselect "$home"
        ends=$(grep -c "^phase " "$out")
        person_key "$home" ctrl+n
        wait_more "$out" "^phase " "$ends" "$E2E_WAIT" || e2e_fail "$(basename "$home"): Ctrl+N ended no phase"
    done
    e2e_fail "$(basename "$home"): side $side's turn did not end within 8 phases"
}

# shown_is_drawn <home> <name>: the map as the window shows it is the map view drawn afresh, so
# the player sees the battle the program holds.
shown_is_drawn() {
    local home=$1 name=$2 diff
    person_ask "$home" "shotmap $name-shown" "shot $name-shown" >/dev/null ||
        e2e_fail "$(basename "$home"): no grab $name-shown"
    person_ask "$home" "redraw shotmap $name-drawn" "shot $name-drawn" >/dev/null ||
        e2e_fail "$(basename "$home"): no grab $name-drawn"
    diff=$(same_pictures "$home/shots/$name-shown.png" "$home/shots/$name-drawn.png") ||
        e2e_fail "$(basename "$home") $name: the window does not show the battle it holds: $diff"
    echo "$(basename "$home") $name: the window shows the battle it holds"
}

# same_snapshots <home> <home> <pattern>: the map snapshots of that name pattern the first home
# drew at its phase ends, each the same picture as the other home's of the same name.
same_snapshots() {
    local shot name diff count=0
    for shot in "$1"/shots/$3; do
        [ -f "$shot" ] || continue
        name=$(basename "$shot")
        [ -f "$2/shots/$name" ] || e2e_fail "$(basename "$2") drew no $name"
        diff=$(same_pictures "$shot" "$2/shots/$name") ||
            e2e_fail "$name: the maps of $(basename "$1") and $(basename "$2") differ: $diff"
        count=$((count + 1))
    done
    [ "$count" -gt 0 ] || e2e_fail "$(basename "$1") drew no snapshot $3"
    echo "$count snapshots $3: the same maps in $(basename "$1") and $(basename "$2")"
}

# status_of <home>: what the status line shows now (for failure messages).
status_of() {
    local line
    line=$(person_ask "$1" state state 2>/dev/null) && echo "status line: ${line#* status }"
}

# same_pictures <a.png> <b.png>: 0 when every pixel is the same; prints the count otherwise.
same_pictures() {
    local differ
    differ=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [ "$differ" = 0 ] && return 0
    echo "$differ pixels differ"
    return 1
}

# person_network <host home> <caller home>: network play begun as two people begin it, both
# programs started with scripts that mark "started" at the start and "battle" once the title
# names the battle. The host hosts through Modes > "Direct-Play Host" (his name typed) and opens
# the sample battle with File > New; the caller joins through Modes > "Direct-Play Caller", typing
# his name, the host's address and the key. Sets PERSON_PORT to the host's port.
person_network() {
    local host=$1 caller=$2
    wait_for_line "$host/driver.out" "mark started" "$E2E_WAIT" || e2e_fail "the host did not start"
    person_menu "$host" Modes "Direct-Play Host"
    person_dialog "$host" PlayerDialog Hawthorne
    PERSON_PORT=$(driver_port "$host" "$E2E_WAIT") || e2e_fail "the host does not listen"
    person_menu "$host" File "New..."
    wait_for_line "$host/driver.out" "mark battle" "$E2E_WAIT" || e2e_fail "the host's battle did not open"

    wait_for_line "$caller/driver.out" "mark started" "$E2E_WAIT" || e2e_fail "the caller did not start"
    person_menu "$caller" Modes "Direct-Play Caller"
    person_dialog "$caller" PlayerDialog Lockwood
    person_dialog "$caller" IPAddressDialog "127.0.0.1:$PERSON_PORT"
    person_dialog "$caller" KeyDialog loopback-key
    wait_for_line "$caller/driver.out" "mark battle" "$E2E_WAIT" || e2e_fail "the caller did not get the battle"
}

# person_host_rules: the driver's rules of a network host up to his battle: a person at the keys,
# the Union in the new-battle dialog, the sample battle, the key's news box; marks "started" and
# "battle".
person_host_rules() {
    cat <<'SCRIPT'
dialog PlayerDialog person
dialog NewModemDialog ok 101=1
file Scenarios/main.scn
box "New encryption key has been received" ok
on start mark started
on title "Harrow Creek" mark battle
SCRIPT
}

# person_caller_rules: the driver's rules of the first caller of a side up to his battle: a person
# at the keys, the address and the key typed by the test, the Commander's news box; marks "started"
# and "battle".
person_caller_rules() {
    cat <<'SCRIPT'
dialog PlayerDialog person
dialog IPAddressDialog person
dialog KeyDialog person
box "You are the Commander for your side" ok
on start mark started
on title "Harrow Creek" mark battle
SCRIPT
}

# person_play_rules: the driver's rules two people playing share: the phase box, the command report
# and the end answered, the map drawn at every phase end, the chat window moved off the map as a
# player drags it aside, and a refused command marked.
person_play_rules() {
    cat <<'SCRIPT'
dialog BlankDialog ok
dialog CommandDialog ok
dialog ArrivedDialog cancel
dialog VictoryLeader ok
box "has left the game" ok
box "Time limit reached" ok
box "save the current" no
snapshots
on shown CommDialog place "Comm" 0 780
on status "not under your command" mark refused
SCRIPT
}

# person_host_and_alpha <rules>: network play begun from the command line by two people, each
# program on an X server of its own, with the driver's rules that the function <rules> prints
# besides their own: the host (home "host", started "zrk -h main.scn", Hawthorne, the Union's
# Commander, his key given in the new-battle dialog) and Alpha (home "alpha", started "zrk -c", the
# Rebels' Commander, typing his name, the host's address and the key). Both hold the battle at the
# end. Sets host, host_pid, port, alpha and alpha_pid.
person_host_and_alpha() {
    local rules=$1
    e2e_home host
    host=$E2E_HOME
    person_display "$host"
    {
        echo 'dialog PlayerDialog person'
        echo 'dialog NewModemDialog ok 101=1'
        echo 'box "New encryption key has been received" ok'
        echo 'on start mark started'
        echo 'on title "Harrow Creek" mark battle'
        "$rules"
    } >"$E2E_WORK/host.txt"
    person_start "$host" "$E2E_WORK/host.txt" -- -L2 -h main.scn
    host_pid=$E2E_PID
    person_dialog "$host" PlayerDialog Hawthorne
    port=$(driver_port "$host" "$E2E_WAIT") || e2e_fail "the host does not listen"

    e2e_home alpha
    alpha=$E2E_HOME
    person_display "$alpha"
    {
        echo 'dialog PlayerDialog person'
        echo 'dialog IPAddressDialog person'
        echo 'dialog KeyDialog person'
        echo 'on title "Harrow Creek" mark battle'
        "$rules"
    } >"$E2E_WORK/alpha.txt"
    person_start "$alpha" "$E2E_WORK/alpha.txt" -- -L2 -c
    alpha_pid=$E2E_PID
    person_dialog "$alpha" PlayerDialog Alpha
    person_dialog "$alpha" IPAddressDialog "127.0.0.1:$port"
    person_dialog "$alpha" KeyDialog loopback-key
    wait_for_line "$host/driver.out" "mark battle" "$E2E_WAIT" || e2e_fail "the host's battle did not open"
    wait_for_line "$alpha/driver.out" "mark battle" "$E2E_WAIT" || e2e_fail "Alpha did not get the battle"
}

# person_bravo_start <rules>: a third player's program (home "bravo", started "zrk -c") on an X
# server of its own, with the driver's rules that the function <rules> prints besides his own;
# his news of an organisation is answered. Sets bravo and bravo_pid.
person_bravo_start() {
    local rules=$1
    e2e_home bravo
    bravo=$E2E_HOME
    person_display "$bravo"
    {
        echo 'dialog PlayerDialog person'
        echo 'dialog IPAddressDialog person'
        echo 'box "Your org assignments have been changed" ok'
        echo 'on title "Harrow Creek" mark battle'
        "$rules"
    } >"$E2E_WORK/bravo.txt"
    person_start "$bravo" "$E2E_WORK/bravo.txt" -- -L2 -c
    bravo_pid=$E2E_PID
}

# person_bravo_join <address>: Bravo joins the Union: his name, then "Play same side as Host
# player" ticked (the box after the name), then the host's address typed; he holds the battle and
# Alpha has heard of him at the end.
person_bravo_join() {
    person_dialog "$bravo" PlayerDialog Bravo Tab space Return
    person_dialog "$bravo" IPAddressDialog "$1"
    wait_for_line "$bravo/driver.out" "mark battle" "$E2E_WAIT" || e2e_fail "Bravo did not get the battle"
    wait_for_line "$alpha/Logs/engine.log" "player joined: 'Bravo'" "$E2E_WAIT" ||
        e2e_fail "Alpha never heard of Bravo"
}

# person_next_phase <actor home> <home...>: the actor ends the phase with Ctrl+N, his selection
# cleared first (it is his own, not the battle's); waits until every home named has ended one more
# phase (phase_count of net-mail-lib.sh).
person_next_phase() {
    local actor=$1 home deadline
    shift
    local -A before=()
    person_deselect "$actor"
    for home in "$@"; do
        before[$home]=$(phase_count "$home/driver.out")
    done
    person_key "$actor" ctrl+n
    for home in "$@"; do
        deadline=$((SECONDS + E2E_WAIT))
        while [ "$(phase_count "$home/driver.out")" -le "${before[$home]}" ]; do
            [ "$SECONDS" -lt "$deadline" ] || e2e_fail "Ctrl+N ended no phase on $(basename "$home")"
            sleep 0.1
        done
    done
}
