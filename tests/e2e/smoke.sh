#!/usr/bin/env bash
# The main window in a real window: the sample battle opens, the side-selection dialog is
# answered, a zoom command and Next run, and each grab of the window has the window's size and
# is not blank.
source "$(dirname "$0")/e2e-lib.sh"
e2e_init MainWindowSmoke "$@"

e2e_home smoke
home=$E2E_HOME
cat >"$home/smoke.txt" <<'SCRIPT'
dialog ChooseDialog ok shot choose
on start shot opened command 725 shot zoomed command 202 shot next quit
SCRIPT
e2e_start "$home" "$home/smoke.txt" -- main.scn
pid=$E2E_PID
out="$home/driver.out"
wait_for_line "$out" "shot next" "$E2E_WAIT" || e2e_fail "the window was not grabbed after Next"
e2e_wait_exit "$pid" "$E2E_WAIT" || e2e_fail "the program did not end after quit"
cat "$out"

grep -q "^dialog ChooseDialog ok" "$out" || e2e_fail "the side-selection dialog was not answered"
grep -q "^phase " "$out" || e2e_fail "Next did not end the first phase"
if grep -q "^error" "$out"; then e2e_fail "driver errors: $(grep '^error' "$out")"; fi
for name in choose opened zoomed next; do
    line=$(grep "^shot $name " "$out") || e2e_fail "no shot $name"
    read -r _ _ png size <<<"$line"
    [ -s "$png" ] || e2e_fail "shot $name is empty"
    picture=$(identify -format '%wx%h' "$png")
    [ "$picture" = "$size" ] || e2e_fail "shot $name is $picture, its window $size"
    colours=$(identify -format '%k' "$png")
    [ "$colours" -ge 16 ] || e2e_fail "shot $name is blank ($colours colours)"
    echo "shot $name: $picture, $colours colours"
done
# The zoom command reached the map view: the picture changed.
opened=$(grep "^shot opened " "$out" | cut -d' ' -f3)
zoomed=$(grep "^shot zoomed " "$out" | cut -d' ' -f3)
changed=$(compare -metric AE "$opened" "$zoomed" null: 2>&1 || true)
[ "${changed%% *}" != 0 ] || e2e_fail "the zoom command left the window as it was"
echo "zoom changed $changed pixels"
e2e_check_no_errors "$home"
e2e_pass
