#!/usr/bin/env bash
# Builds the Debian package gltolv_VERSION_amd64.deb with CPack and checks it with
# lintian (no errors allowed). Prints the package's path as its last line.
#   bash scripts/package.sh             a build of its own in build-package/ (-O2 -g as Debian
#                                       builds, stripped when packed)
#   bash scripts/package.sh BUILD_DIR   packages what BUILD_DIR has already built
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 1 ]; then
  echo "usage: bash scripts/package.sh [BUILD_DIR]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  build=$(cd "$1" && pwd)
else
  bash scripts/setup.sh >&2
  build=build-package
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLTOLV_TESTS=OFF -DGLTOLV_BENCH=OFF >&2
  cmake --build "$build" -j"$(nproc)" --target gltolv gltolv-tool production install-files >&2
  build=$(cd "$build" && pwd)
fi

# CPack writes into a folder of its own, so an older package never stands in.
out="$build/debian-package"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >&2)
deb=$(find "$out" -maxdepth 1 -name 'gltolv_*_amd64.deb' | head -n 1)
if [ -z "$deb" ]; then
  echo "package: CPack wrote no gltolv_*_amd64.deb into $out" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"

# Errors fail the package; warnings and notes are shown for the record.
lintian --fail-on error --tag-display-limit 0 "$deb" >&2
echo "$deb"
