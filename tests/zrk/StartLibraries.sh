#!/usr/bin/env bash
# What the program loads at its start: neither SDL nor the media libraries (nor the sound and
# codec libraries under them), which come with the first sound and the first film; and the film
# module it loads then lies beside it with every library it needs found.
# Usage: StartLibraries.sh <zrk program>
set -euo pipefail
program=$(realpath "$1")
# The dynamic loader lists what the start maps, and runs nothing of the program.
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$program")
status=0
for library in libSDL2 libQt6Multimedia libpulse libsndfile; do
    if grep -q "$library" <<<"$loaded"; then
        echo "loaded at the start: $(grep "$library" <<<"$loaded" | head -n 1)"
        status=1
    fi
done
module="$(dirname "$program")/libzrkvideo.so"
if [ ! -f "$module" ]; then
    echo "no film module beside the program: $module"
    exit 1
fi
if ldd "$module" | grep -q "not found"; then
    echo "the film module lacks a library:"
    ldd "$module" | grep "not found"
    status=1
fi
exit $status
