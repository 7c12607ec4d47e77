#!/usr/bin/env bash
# The Debian package as `--target package` makes it, in a build tree of its
# own: it passes lintian, holds the two programs, the menu entry, the AppStream
# file and the manual pages; installed into a temporary root with dpkg -x, its
# rentora-db makes the database in the user's data folder, and its program,
# started there offscreen, finds it there.
set -uo pipefail
source=$1
build=$2
generator=${3:-Ninja}
fails=0
bad() { echo "FAIL: $*"; fails=$((fails + 1)); }

cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DRENTORA_INSTALLED=ON \
  -DRENTORA_TESTS=OFF -DRENTORA_BENCH=OFF -DRENTORA_SANITIZE=OFF >/dev/null || exit 1
rm -f "$build"/rentora_*.deb
cmake --build "$build" -j 8 --target package >"$build/package.log" 2>&1 || { tail -30 "$build/package.log"; exit 1; }
version=$(sed -n 's/^project(rentora VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
deb=$build/rentora_${version}_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no $deb"; ls "$build"; exit 1; }

tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT

# The package itself.
lint=$(lintian --fail-on error "$deb" 2>&1) || bad "lintian: $lint"
grep -q '^E:' <<<"$lint" && bad "lintian errors: $lint"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/rentora ./usr/bin/rentora-db ./usr/share/applications/org.rentora.Rentora.desktop \
         ./usr/share/metainfo/org.rentora.Rentora.metainfo.xml ./usr/share/man/man1/rentora-db.1.gz \
         ./usr/share/icons/hicolor/scalable/apps/org.rentora.Rentora.svg; do
  grep -qx -- "$f" <<<"$contents" || bad "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -qF -- "libsqlcipher1 (>= 4.6)" <<<"$depends" || bad "Depends lets an SQLCipher older than 4.6 do: $depends"
for lib in libqt6widgets6 libsqlcipher1 libsodium23 libqt6svg6 "fonts-wqy-zenhei | fonts-noto-cjk" \
           qt6-translations-l10n libzint; do
  grep -qF -- "$lib" <<<"$depends" || bad "Depends lacks $lib: $depends"
done

root=$tmp/root
dpkg -x "$deb" "$root"
grep -q '^Name\[zh_CN\]=' "$root/usr/share/applications/org.rentora.Rentora.desktop" || bad "no Chinese name in the menu entry"
grep -q '^Icon=org.rentora.Rentora$' "$root/usr/share/applications/org.rentora.Rentora.desktop" || bad "the menu entry has no icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.rentora.Rentora.metainfo.xml" >/dev/null 2>&1 ||
  bad "the AppStream file does not validate"
# man's sandbox refuses the calls a preloaded library such as faketime's makes.
MAN_DISABLE_SECCOMP=1 man -l "$root/usr/share/man/man1/rentora-db.1.gz" 2>/dev/null | grep -q -- '--dir' ||
  bad "the manual page of rentora-db does not render"

unset RENTORA_DB_PASSWORD XDG_DATA_HOME
export HOME=$tmp/home
mkdir -p "$HOME"
data=$HOME/.local/share/Rentora

# rentora-db defaults to the user's data folder and makes it; --dir still overrides it.
printf 'pw\n' | "$root/usr/bin/rentora-db" init --admin 店长 --password-stdin >/dev/null 2>&1 || bad "init in the data folder"
[ -f "$data/cd.mdb" ] || bad "init made no $data/cd.mdb"
[ "$(stat -c %a "$data")" = 700 ] || bad "the data folder is open to others: $(stat -c %a "$data")"
mkdir "$tmp/other"
printf 'pw\n' | "$root/usr/bin/rentora-db" --dir "$tmp/other" init --admin 店长 --password-stdin >/dev/null 2>&1 ||
  bad "init with --dir"
[ -f "$tmp/other/cd.mdb" ] || bad "--dir did not override the data folder"
XDG_DATA_HOME=$tmp/xdg "$root/usr/bin/rentora-db" demo --films 1 >/dev/null 2>&1 &&
  bad "demo found a database in an empty XDG_DATA_HOME"
printf 'pw\n' | XDG_DATA_HOME=$tmp/xdg "$root/usr/bin/rentora-db" init --admin 店长 --password-stdin >/dev/null 2>&1
[ -f "$tmp/xdg/Rentora/cd.mdb" ] || bad "rentora-db does not follow XDG_DATA_HOME"
[ "$(ls "$root/usr/bin")" = "$(printf 'rentora\nrentora-db')" ] || bad "something was written beside the programs"

# The program, started from the unpacked root: its single-copy lock, taken once
# the splash is over, lies in the data folder it uses.
start() {  # start LOG [VAR=VALUE...]: the program in the background, offscreen
  local log=$1; shift
  env "$@" QT_QPA_PLATFORM=offscreen "$root/usr/bin/rentora" >"$log" 2>&1 &
  pids+=($!)
}
waitfor() {  # waitfor FILE PID: true once FILE exists, false if PID ends first
  for _ in $(seq 300); do
    [ -e "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
start "$tmp/found.log"
waitfor "$data/rentora.lock" "${pids[-1]}" || bad "the program took no lock in $data: $(cat "$tmp/found.log")"
grep -q 'rentora-db init' "$tmp/found.log" && bad "the program did not find $data/cd.mdb: $(cat "$tmp/found.log")"
kill -0 "${pids[-1]}" 2>/dev/null || bad "the program ended"
[ -e "$root/usr/bin/rentora.lock" ] && bad "the program kept its lock beside itself"

# A data folder without cd.mdb: the program says how to make one, and goes on.
start "$tmp/missing.log" XDG_DATA_HOME="$tmp/fresh"
waitfor "$tmp/fresh/Rentora/rentora.lock" "${pids[-1]}" || bad "the program ended without a database"
for _ in $(seq 100); do grep -q 'rentora-db init' "$tmp/missing.log" && break; sleep 0.1; done
grep -q 'rentora-db init --admin' "$tmp/missing.log" || bad "no word on how to make cd.mdb: $(cat "$tmp/missing.log")"
kill -0 "${pids[-1]}" 2>/dev/null || bad "the program ended instead of waiting for a database"

[ "$fails" -eq 0 ] && echo "package: $(basename "$deb") installs and runs from the user's data folder"
exit "$fails"
