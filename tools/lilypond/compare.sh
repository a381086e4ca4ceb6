#!/bin/bash
# Our printed pages beside LilyPond's for the same notes: pages, systems a page, bars a system.
#
#   tools/lilypond/compare.sh BUILD_DIR SONG.luam...
#
# Each song is written as MusicXML by the program's own writer (omrtool musicxml), turned into
# LilyPond input by musicxml2ly and engraved twice: on LilyPond's own A4 page (report.ly) and
# on the program's page (pages.ly: the same margins, no indent). Our figures are viewshot's for
# the PDF export. Needs Debian's lilypond, a tool of this measurement only (not a build
# dependency). Prints one Markdown table row a song.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "PAGE 1: 1-4 5-8" lines to "pages | systems a+b | bars 4 4 ...".
lily_figures() {
    awk '/^PAGE/ { pages++; n = 0
                   for (i = 3; i <= NF; i++) { split ($i, r, "-"); bars = bars sep (r[2] - r[1] + 1); sep = " "; n++ }
                   per = per psep n; psep = "+" }
         END { printf "%d | %s | %s", pages, per, bars }'
}

lily() { # settings file, name
    (cd "$work" && lilypond -I "$here" -dinclude-settings="$here/$1" -s -o "$2-$1" "$2.ly" 2> "$2-$1.log") || true
    grep '^PAGE' "$work/$2-$1.log" | lily_figures
}

echo "| piece | ours: pages | systems a page | bars a system | LilyPond: pages | systems a page | bars a system | LilyPond, our page: pages | systems a page | bars a system |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for song in "$@"; do
    name="$(basename "$song" .luam)"
    "$build/tools/omr/omrtool" musicxml "$song" "$work/$name.musicxml" > /dev/null
    musicxml2ly -o "$work/$name.ly" "$work/$name.musicxml" 2> /dev/null
    ours="$("$build/tools/viewshot/viewshot" --pdf "$work/$name-ours.pdf" --figures on --song "$song" 2> /dev/null |
        sed -n 's/^pages \([0-9]*\) | systems a page \([0-9+]*\) | bars per system \([0-9 ]*\) |.*/\1 | \2 | \3/p')"
    echo "| $name | $ours | $(lily report.ly "$name") | $(lily pages.ly "$name") |"
done
