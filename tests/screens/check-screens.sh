#!/usr/bin/env bash
# Runs tools/make-screenshots into a folder of the build and checks its pictures: each one the
# command lists exists, has the size its window had on the X server at the grab, and is not blank.
# Usage: check-screens.sh <make-screenshots> <ZrkDriver> <build folder> <output folder>
# Exit 77 (skipped) when the command skips (no virtual X server or X tools).
set -uo pipefail
command=$1
driver=$2
build=$3
out=$4

# A grab of a window that drew nothing is one colour (black, or the window's background); a
# window that drew only its frame and background has a handful. The plainest screen made here, a
# small dialog of buttons and check boxes, already shows dozens: the anti-aliased text alone
# brings its grey ramps. Below this, the window did not draw its contents.
min_colours=32

# A failing run keeps its homes, scripts and logs here, in the build, for CI to keep.
export TMPDIR="$build/screens-runs"
mkdir -p "$TMPDIR"

started=$(date +%s)
"$command" --build "$build" --driver "$driver" "$out"
status=$?
[ $status -eq 77 ] && exit 77
if [ $status -ne 0 ]; then
    echo "FAILED: make-screenshots ended with $status"
    exit 1
fi

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
names=()
while IFS='|' read -r name _; do
    names+=("$name")
    picture="$out/$name.png"
    if [ ! -s "$picture" ]; then
        fail "$name.png was not made"
        continue
    fi
    if [ ! -s "$out/$name.size" ]; then
        fail "$name.size (the window's size at the grab) was not written"
        continue
    fi
    size=$(identify -format '%wx%h' "$picture")
    window=$(cat "$out/$name.size")
    [ "$size" = "$window" ] || fail "$name.png is $size, its window was $window"
    colours=$(convert "$picture" -format %k info:)
    [ "$colours" -ge "$min_colours" ] ||
        fail "$name.png has $colours colours (at least $min_colours): the window looks blank"
    echo "$name: $size, $colours colours"
done < <("$command" --list)

# The folder holds exactly the listed pictures.
for picture in "$out"/*.png; do
    name=$(basename "$picture" .png)
    [[ " ${names[*]} " == *" $name "* ]] || fail "$name.png is not one of the listed screens"
done

[ $failed -eq 0 ] || exit 1
echo "passed in $(($(date +%s) - started)) s"
