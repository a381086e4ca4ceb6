#!/usr/bin/env bash
# CPU the program takes while it is left open and nothing happens: started on a private Xvfb
# display in a scratch home, given a few seconds to settle (the library loads on its thread,
# the first frames are painted), then its CPU time (user and system, every thread, from
# /proc/<pid>/stat) is read over SECONDS of real time and given as a share of one core.
#
# Five cases, each a fresh start: the very first start (the tour offer over the screen), then
# each display (staff, falling notes, both, chord grid) with the offer already answered.
#
#   bench/idle-cpu.sh [PROGRAM] [SECONDS]
#
# PROGRAM defaults to the Release build's program (see README, "bench/"), SECONDS to 20.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-"build-bench/QuenbrelPiano_artefacts/Release/Quenbrel Piano"}
seconds=${2:-20}
settle=5
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }

ticks=$(getconf CLK_TCK)
scratch=$(mktemp -d)
xvfb=""
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT

# A display number nobody holds.
display=$(( 200 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$(( display + 1 ))
done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {
    local name=$1 settings=$2
    local home="$scratch/$name"
    mkdir -p "$home/home" "$home/config/Quenbrel Piano" "$home/data"
    if [ -n "$settings" ]; then
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n%s</PROPERTIES>\n' "$settings" \
            > "$home/config/Quenbrel Piano/Quenbrel Piano.settings"
    fi
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" DISPLAY=":$display" \
        "$program" --lang fr >/dev/null 2>&1 &
    local pid=$!
    sleep "$settle"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name: the program did not stay up" >&2
        return 1
    fi
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v name="$name" -v used=$(( after - before )) -v hz="$ticks" -v s="$seconds" \
        'BEGIN { printf "%-26s %6.2f %% of a core (%d ticks of CPU in %d s)\n", name, 100 * used / hz / s, used, s }'
}

answered='<VALUE name="tourOffered" val="1"/>\n'
measure "first start (tour offer)" ""
for display_name in staff falling both chords; do
    measure "idle, display $display_name" "$(printf "$answered"'<VALUE name="display" val="%s"/>\n' "$display_name")"
done
