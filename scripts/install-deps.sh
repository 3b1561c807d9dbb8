#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run, or,
# given package names, just those (scripts/fuzz.sh asks for its compiler so).
# Safe to run again: packages already present are not fetched a second time.
# Never waits for a password: without root it tries `sudo -n`, and when that
# cannot install it names the missing packages and exits non-zero.
set -euo pipefail

if [ $# -gt 0 ]; then
  packages=("$@")
else
  packages=(
    build-essential cmake ninja-build # compiler (and its sanitizer runtimes), build
    ccache                            # keeps compiled objects between builds
    pkg-config                        # Qt Gui's CMake files look up xkbcommon with it
    qt6-base-dev qt6-base-dev-tools   # Qt Core, Gui, Widgets, Test; moc
    libgtest-dev                      # GoogleTest
    fonts-dejavu-core                 # a font for the program's windows (run.sh)
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

cannot_install() {
  echo "install-deps.sh: could not install: ${missing[*]}" >&2
  echo "install-deps.sh: as root run: apt-get install -y ${missing[*]}" >&2
  exit 1
}
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || cannot_install
  SUDO=(sudo -n)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get update -qq || \
   ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  cannot_install
fi
