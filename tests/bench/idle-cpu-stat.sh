#!/usr/bin/env bash
# bench/idle-cpu.sh counts a process's CPU from its /proc/PID/stat line: utime, stime, cutime
# and cstime, counted after the name, which may hold spaces and parentheses.
set -euo pipefail
script="$(dirname "$0")/../../bench/idle-cpu.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt, then
# utime 100, stime 20, cutime 3, cstime 4, then the rest of a real line.
tail_fields='S 1 2 3 0 -1 4194304 5000 0 77 0 100 20 3 4 20 0 12 0 124900 3133440 418'
failures=0
for name in '(Quenbrel Piano)' '(cat)' '(a) (b))' '( )' '(x 1 2 3 4 5 6 7 8 9 10 11 12)'; do
    printf '4321 %s %s\n' "$name" "$tail_fields" > "$scratch/stat"
    got=$("$script" --cpu-ticks "$scratch/stat")
    if [ "$got" != 127 ]; then
        echo "name $name: $got ticks, expected 127" >&2
        failures=$(( failures + 1 ))
    fi
done

# A line cut short is refused, not counted as zero.
printf '4321 (Quenbrel Piano) S 1 2 3\n' > "$scratch/stat"
if "$script" --cpu-ticks "$scratch/stat" 2>/dev/null; then
    echo "a short line was counted" >&2
    failures=$(( failures + 1 ))
fi

# The running shell's own line reads as a number.
[[ $("$script" --cpu-ticks /proc/$$/stat) =~ ^[0-9]+$ ]] || { echo "own stat unread" >&2; failures=$(( failures + 1 )); }

[ "$failures" -eq 0 ]
