#!/usr/bin/env bash
# Runs a command with a private sound server whose sink discards what it gets: an audio device
# for tests, which, as a desktop's server does, takes several outputs at once. The command sees
# XC_SOUND_SERVER=1.
# Usage: SoundServer.sh <command> [arguments...]. Exit 77 (skipped) without pulseaudio.
set -euo pipefail
if ! command -v pulseaudio >/dev/null; then
    echo "skipped: pulseaudio is not installed"
    exit 77
fi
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
if [ ! -S "$runtime/pulse/native" ]; then
    echo "the sound server did not start"
    exit 1
fi
XC_SOUND_SERVER=1 "$@"
