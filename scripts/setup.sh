#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the player need.
# Idempotent: packages already present are left alone. Installing needs root: a user
# with sudo is asked through it; anyone else is told the command to run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  freeglut3-dev libglu1-mesa-dev mesa-common-dev libgl1-mesa-dri
  zlib1g-dev libmpg123-dev libsdl2-dev libkissfft-dev
  libfltk1.3-dev fonts-dejavu-core fonts-dejavu-extra libpng-dev libmp3lame-dev lame
  libx11-dev libxrandr-dev libxss-dev libxext-dev
  ffmpeg xvfb xauth xdotool x11-xserver-utils
  zip unzip python3
  slurmctld slurmd slurm-client munge
  dpkg-dev lintian man-db
  assimp-testmodels
  libcpp-httplib-dev chromium chromium-driver python3-selenium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root, and sudo is not available; run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
