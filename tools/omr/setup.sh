#!/bin/sh
# Installs what the reading-model pipeline needs (generation, training, export, evaluation).
# Debian packages only; this is not part of the program's own set-up (scripts/setup.sh), since
# only those who retrain the models need it.
set -eu

packages="python3-torch libopenblas0-pthread python3-numpy python3-pil python3-onnx lilypond fonts-dejavu-core"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -z "$missing" ]; then
    echo "Everything is installed."
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
