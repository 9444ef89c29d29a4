#!/usr/bin/env bash
# Plays the shipped intro film with an audio device present: a private sound server with a sink
# that discards what it gets, so that the film's sound really goes through an audio output.
# Usage: FilmSound.sh <test_vulm program>. Exit 77 (skipped) without pulseaudio.
set -euo pipefail
if ! command -v pulseaudio >/dev/null; then
    echo "skipped: pulseaudio is not installed"
    exit 77
fi
program=$(realpath "$1")
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR="$runtime"
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --log-level=error \
    --load="module-null-sink sink_name=discard" --load="module-native-protocol-unix" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$runtime"' EXIT
# A minute at most for the server's socket: a loaded machine is slow.
for _ in $(seq 1 600); do
    [ -S "$runtime/pulse/native" ] && break
    sleep 0.1
done
XC_EXPECT_AUDIO_DEVICE=1 "$program" --gtest_filter='Video.ShippedIntro*'
