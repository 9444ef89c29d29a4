#!/usr/bin/env bash
# The real-window tests of the framework on a virtual X server with no window manager, where
# nothing maximises or stacks a window but the program itself. Screenshots land in the build.
# Usage: RealWindows.sh <test_vulm program>. Exit 77 (skipped) without xvfb-run.
set -euo pipefail
# Each run its own X server, its display chosen by the server (see tools/xvfb-own).
xvfb_own="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)/tools/xvfb-own"
if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is not installed"
    exit 77
fi
program=$(realpath "$1")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
QT_QPA_PLATFORM=xcb "$xvfb_own" -s "-screen 0 1024x768x24" "$program" \
    --gtest_filter='RealWindow*' >"$log" 2>&1 || status=$?
cat "$log"
# Every test must have run on the X server, none skipped for want of one.
if grep -q "SKIPPED" "$log" || ! grep -q "^\[  PASSED  \] [1-9]" "$log"; then
    echo "the real-window tests did not all run"
    exit 1
fi
exit $status
