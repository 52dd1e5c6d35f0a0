#!/usr/bin/env bash
# The Debian package end to end: built from BUILD_DIR by scripts/package.sh (lintian
# without errors), installed with apt-get, the player run from an empty folder and
# from the desktop entry's command, the manual pages found, then removed, leaving
# nothing of it behind. Installing needs root: anyone else is skipped (status 77).
# The package is removed however the test ends, and a run left half done by an
# earlier one is cleared first, so the test can run again and again.
#   bash tests/package/install_test.sh BUILD_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: install_test.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
for program in apt-get dpkg dpkg-query cpack lintian man; do
  if ! command -v "$program" >/dev/null; then
    echo "FAIL: $program is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

# One package test at a time on this machine: two would install and remove the same
# package under each other.
exec 9>/tmp/gltolv-package-test.lock
flock -w 1200 9

apt_options=(-y -qq -o DPkg::Lock::Timeout=600)
installed() { dpkg-query -W -f='${Status}' gltolv 2>/dev/null | grep -qv "not-installed"; }
work=$(mktemp -d)
cleanup() {
  if installed; then
    apt-get purge "${apt_options[@]}" gltolv >/dev/null || dpkg --purge gltolv >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the script through its exit, so the package goes then too.
trap 'exit 1' INT TERM HUP
cleanup
work=$(mktemp -d)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb=$(bash "$source_dir/scripts/package.sh" "$build" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"
case "$(basename "$deb")" in
  gltolv_*_amd64.deb) ;;
  *) fail "the package is called $(basename "$deb"), not gltolv_VERSION_amd64.deb" ;;
esac

# Minimal systems tell dpkg to leave manual pages out; ours are part of what is tested.
apt-get install "${apt_options[@]}" --no-install-recommends \
  -o DPkg::Options::=--path-include=/usr/share/man/man1/gltolv* "$deb" >/dev/null 2>"$work/apt.err" ||
  fail "apt-get install $deb: $(cat "$work/apt.err")"
installed || fail "gltolv is not installed after apt-get install"
dpkg -L gltolv >"$work/files"

[ "$(command -v gltolv)" = /usr/bin/gltolv ] || fail "gltolv is not /usr/bin/gltolv"
[ "$(command -v gltolv-tool)" = /usr/bin/gltolv-tool ] || fail "gltolv-tool is not /usr/bin/gltolv-tool"
for file in /usr/share/gltolv/quoril.dat /usr/share/gltolv/quoril.mp3 /usr/share/applications/gltolv.desktop \
  /usr/share/icons/hicolor/128x128/apps/gltolv.png /usr/share/doc/gltolv/README.md /usr/share/doc/gltolv/copyright \
  /usr/share/doc/gltolv/docs/architecture.md; do
  [ -s "$file" ] || fail "$file is not installed"
done

# The manual pages, where man finds them.
for program in gltolv gltolv-tool; do
  page=$(man -w "$program" 2>&1) || fail "man -w $program: $page"
  [ "$page" = "/usr/share/man/man1/$program.1.gz" ] || fail "man -w $program gives $page"
done
man -P cat gltolv 2>/dev/null | grep -q -- "--data DIR" || fail "the manual page of gltolv does not list --data"

# From an empty folder the player finds the installed production.
mkdir "$work/empty"
(cd "$work/empty" && GLTOLV_NO_DIALOGS=1 timeout 300 gltolv --snapshot 600 "$work/shot.png") \
  >"$work/snapshot.out" 2>&1 || fail "gltolv --snapshot from an empty folder: $(cat "$work/snapshot.out")"
[ -s "$work/shot.png" ] || fail "the snapshot wrote no picture"
[ -z "$(ls -A "$work/empty")" ] || fail "the player left files in the working directory: $(ls -A "$work/empty")"
(cd "$work/empty" && gltolv-tool check) >"$work/check.out" 2>&1 ||
  fail "gltolv-tool check from an empty folder: $(cat "$work/check.out")"

# The desktop entry's command is the installed player; started as the menu starts it
# (in the home folder), with a snapshot added so that it ends by itself.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/gltolv.desktop)
[ "$(command -v "${exec_line%% *}")" = /usr/bin/gltolv ] || fail "the desktop entry runs '$exec_line'"
(cd "$work/empty" && GLTOLV_NO_DIALOGS=1 timeout 300 $exec_line --snapshot 60 "$work/menu.png") \
  >"$work/menu.out" 2>&1 || fail "the desktop entry's command: $(cat "$work/menu.out")"

apt-get purge "${apt_options[@]}" gltolv >/dev/null 2>"$work/apt.err" || fail "apt-get purge gltolv: $(cat "$work/apt.err")"
installed && fail "gltolv is still installed after apt-get purge"
left=""
while read -r path; do
  # Folders the package shares with others (/usr/bin, /usr/share/man/man1, ...) stay.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$path" == */gltolv ]]; }; then left="$left $path"; fi
done <"$work/files"
[ -z "$left" ] || fail "left behind after removal:$left"
echo "package: built, linted, installed, run from an empty folder and from its desktop entry, removed"
