#!/usr/bin/env bash
# CPU the program takes while it is left open and nothing happens: started on a private Xvfb
# display in a scratch home, given a few seconds to settle (the library loads on its thread,
# the first frames are painted), then its CPU time (user and system, every thread, with the
# children it has waited for) is read over SECONDS of real time and given as a share of one
# core, beside how often its threads woke up (voluntary context switches a second, summed over
# its threads). Where perf may watch the program, `perf stat` counts the same window a second
# way (its threads' task clock, exact rather than in ticks, and their context switches).
#
# Ten cases, each a fresh start: the very first start (the tour offer over the screen), then
# each display (staff, falling notes, both, chord grid) with the offer already answered, then
# the staff display with one window left open over it (the library browser, the settings
# dialog, the score editor, the microphone calibration window, the review of a score read;
# opened after the first frame, as their buttons open them: QP_OPEN_AT_START, see
# Source/app/MainWindow.h). Beside the
# threads' wake-ups a second, the busiest thread's own (by its name) is given: each thread
# should wake fewer than 20 times a second at rest.
#
#   bench/idle-cpu.sh [PROGRAM] [SECONDS] [ROUNDS]
#
# PROGRAM defaults to the Release build's program (see README, "bench/"), SECONDS to 20,
# ROUNDS to 1; with more rounds, each case's min / median / max follow the runs. Pin it to
# cores for steadier figures: taskset -c 4,5 bench/idle-cpu.sh.
#
#   bench/idle-cpu.sh --cpu-ticks STATFILE
#
# prints the CPU ticks a /proc/PID/stat line counts (what the measure reads).
set -euo pipefail

# The fields after the process's name: its name is in parentheses and may hold spaces and
# parentheses itself ("(Quenbrel Piano)"), so the line is cut after its last ")". The state is
# then the first field; utime, stime, cutime and cstime the 12th to 15th.
cpu_ticks_of_stat() {
    local line fields
    line=$(<"$1") || return 1
    read -r -a fields <<<"${line##*)}"
    [ "${#fields[@]}" -ge 15 ] || { echo "not a stat line: $1" >&2; return 1; }
    echo $(( fields[11] + fields[12] + fields[13] + fields[14] ))
}

if [ "${1:-}" = "--cpu-ticks" ]; then
    cpu_ticks_of_stat "$2"
    exit
fi

cd "$(dirname "$0")/.."

program=${1:-"build-bench/QuenbrelPiano_artefacts/Release/Quenbrel Piano"}
seconds=${2:-20}
rounds=${3:-1}
settle=6
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }

ticks=$(getconf CLK_TCK)
# perf, where it is installed and allowed to watch the program, counts the same window again.
use_perf=""
if command -v perf >/dev/null && perf stat -e task-clock -- true >/dev/null 2>&1; then
    use_perf=1
fi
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

# Voluntary context switches of every thread, one line per thread ("TID NAME COUNT"): each is a
# sleep the thread woke from.
thread_wake_ups() {
    local task
    for task in /proc/"$1"/task/*; do
        [ -r "$task/status" ] || continue
        awk -v tid="${task##*/}" '/^Name:/ { $1 = ""; name = substr($0, 2); gsub(/ /, "_", name) }
            /^voluntary_ctxt_switches/ { n = $2 } END { if (n != "") print tid, name, n }' "$task/status"
    done
}

# Over two readings: the wake-ups of all threads, and of the thread that woke most (with its name).
wake_up_summary() {
    awk -v s="$3" 'FNR == NR { before[$1] = $3; next }
        { woke = $3 - before[$1]; total += woke; if (woke > most) { most = woke; name = $2 } }
        END { printf "%.1f %.1f %s\n", total / s, most / s, name == "" ? "-" : name }' "$1" "$2"
}

summary() {
    sort -n | awk '{ v[NR] = $1 } END {
        if (NR == 0) exit
        median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.2f / %.2f / %.2f", v[1], median, v[NR] }'
}

measure() {
    local name=$1 settings=$2 round=$3 open_at_start=$4
    local home="$scratch/$name-$round"
    mkdir -p "$home/home" "$home/config/Quenbrel Piano" "$home/data"
    if [ -n "$settings" ]; then
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n%s</PROPERTIES>\n' "$settings" \
            > "$home/config/Quenbrel Piano/Quenbrel Piano.settings"
    fi
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" DISPLAY=":$display" \
        QP_OPEN_AT_START="$open_at_start" "$program" --lang fr >/dev/null 2>&1 &
    local pid=$!
    # A window opened over the screen loads and paints first (the library reads its pieces).
    sleep "$settle"
    [ -z "$open_at_start" ] || sleep 4
    # On a busy machine the first frames can take longer than that: the window is measured once
    # its threads have gone quiet (a second with fewer wake-ups than a screen at its full 60 Hz
    # rate takes), twenty seconds more at most; one that never goes quiet is measured as it is.
    local waited=0 quiet_before quiet_after
    while [ "$waited" -lt 20 ]; do
        quiet_before=$(thread_wake_ups "$pid" | awk '{ n += $3 } END { print n + 0 }')
        sleep 1
        quiet_after=$(thread_wake_ups "$pid" | awk '{ n += $3 } END { print n + 0 }')
        [ $(( quiet_after - quiet_before )) -ge 30 ] || break
        waited=$(( waited + 1 ))
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name: the program did not stay up" >&2
        return 1
    fi
    local before after perf_pid="" counted="$home/perf"
    # The second count, over the same window: the kernel's own clock of the program's threads
    # (task-clock, in nanoseconds rather than ticks) and its context switches.
    if [ -n "$use_perf" ]; then
        perf stat -x, -e task-clock,context-switches -o "$counted" -p "$pid" -- sleep "$seconds" 2>/dev/null &
        perf_pid=$!
    fi
    before=$(cpu_ticks_of_stat "/proc/$pid/stat")
    thread_wake_ups "$pid" > "$home/woke-before"
    sleep "$seconds"
    after=$(cpu_ticks_of_stat "/proc/$pid/stat")
    thread_wake_ups "$pid" > "$home/woke-after"
    [ -z "$perf_pid" ] || wait "$perf_pid" 2>/dev/null || true
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    local perf_line=""
    if [ -s "$counted" ]; then
        perf_line=$(awk -F, -v s="$seconds" '
            $3 ~ /^task-clock/ { ms = $1 } $3 ~ /^context-switches/ { cs = $1 }
            END { if (ms != "") printf "; perf: %.2f %% of a core, %.1f switches a second", ms / 10 / s, cs / s }' "$counted")
    fi
    local woke most busiest
    read -r woke most busiest < <(wake_up_summary "$home/woke-before" "$home/woke-after" "$seconds")
    awk -v name="$name" -v used=$(( after - before )) -v hz="$ticks" -v s="$seconds" \
        -v woke="$woke" -v most="$most" -v busiest="$busiest" -v perf_line="$perf_line" \
        'BEGIN { printf "%-26s %6.2f %% of a core (%d ticks of CPU in %d s), %6.1f wake-ups a second, busiest thread %5.1f (%s)%s\n",
                 name, 100 * used / hz / s, used, s, woke, most, busiest, perf_line }'
}

answered='<VALUE name="tourOffered" val="1"/>\n'
# The library's and the import's own tours already seen, so that the window itself is measured.
seen='<VALUE name="toursDone" val="t3,t4"/>\n'
cases=("first start (tour offer)" "idle, display staff" "idle, display falling" "idle, display both"
       "idle, display chords" "open, library" "open, settings" "open, editor" "open, calibration"
       "open, import")
settings_of() {
    case "$1" in
        "first start (tour offer)") echo "" ;;
        open,*) printf "$answered$seen"'<VALUE name="display" val="staff"/>\n' ;;
        *) printf "$answered"'<VALUE name="display" val="%s"/>\n' "${1##* }" ;;
    esac
}
window_of() {
    case "$1" in
        open,*) echo "${1##* }" ;;
        *) echo "" ;;
    esac
}

results="$scratch/results"
: > "$results"
for (( round = 1; round <= rounds; ++round )); do
    for name in "${cases[@]}"; do
        line=$(measure "$name" "$(settings_of "$name")" "$round" "$(window_of "$name")")
        echo "$line"
        echo "$line" >> "$results"
    done
done

if [ "$rounds" -gt 1 ]; then
    echo
    echo "min / median / max over $rounds rounds: % of a core; wake-ups a second; the busiest thread's${use_perf:+ (perf: % of a core; context switches a second)}"
    for name in "${cases[@]}"; do
        rows=$(grep -F "$name " "$results")
        cpu=$(sed -E 's/^[^%]* ([0-9.]+) % of a core.*/\1/' <<<"$rows" | summary)
        woke=$(sed -E 's/.* ([0-9.]+) wake-ups a second.*/\1/' <<<"$rows" | summary)
        most=$(sed -E 's/.*busiest thread +([0-9.]+) .*/\1/' <<<"$rows" | summary)
        line=$(printf "%-26s %s %%; %s; busiest thread %s" "$name" "$cpu" "$woke" "$most")
        if [ -n "$use_perf" ]; then
            cpu=$(sed -nE 's/.*perf: ([0-9.]+) % of a core.*/\1/p' <<<"$rows" | summary)
            woke=$(sed -nE 's/.* ([0-9.]+) switches a second.*/\1/p' <<<"$rows" | summary)
            line+=$(printf "   perf: %s %%; %s" "$cpu" "$woke")
        fi
        echo "$line"
    done
fi
