#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: packages already present are skipped, so a second run costs a second.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxi-dev libxtst-dev libxkbcommon-dev x11-xkb-utils
  xvfb xauth openbox fontconfig-config fonts-dejavu-core fonts-freefont-ttf
  libharfbuzz-dev libfribidi-dev fonts-tlwg-loma-ttf fonts-droid-fallback
  python3 python3-mido
  libpoppler-cpp-dev libtiff-dev libwebp-dev libheif-dev poppler-utils qpdf
  clang libclang-rt-14-dev lld
  libcurl4-gnutls-dev
  python3-onnx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Debian's npm only when the machine has no npm command of its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Score recognition runs its model through the CPU build of ONNX Runtime that ships inside the
# npm package; the build copies the library beside the program and the tests. The package's
# install script would download GPU files, which fails offline, so it is skipped. The folder is
# kept out of git.
runtime_folder=.cache/onnxruntime
if [ ! -f "$runtime_folder/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1" ]; then
  echo "Installing: onnxruntime-node@1.30.0 (npm) into $runtime_folder"
  mkdir -p "$runtime_folder"
  # Without it everything still builds; score reading is then unavailable and its model tests
  # are skipped, so a registry that cannot be reached is reported, not fatal.
  if ! npm install --ignore-scripts --no-audit --no-fund --no-save --prefix "$runtime_folder" onnxruntime-node@1.30.0; then
    echo "warning: onnxruntime-node could not be installed: score reading will be unavailable" >&2
  fi
fi
