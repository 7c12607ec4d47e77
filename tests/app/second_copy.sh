#!/usr/bin/env bash
# A second copy of the program, started while one runs, shows its splash and
# then ends by itself, silently; the first copy goes on.
set -euo pipefail
program=$1
tool=$2
folder=$(mktemp -d)
trap 'kill "$first" 2>/dev/null || true; rm -rf "$folder"' EXIT
cp "$program" "$tool" "$folder/"
printf 'pw\n' | "$folder/rentora-db" init --admin 店长 --password-stdin 2>/dev/null
export QT_QPA_PLATFORM=offscreen
"$folder/rentora" >/dev/null 2>&1 &
first=$!
sleep 4.5   # past the first copy's splash: it now holds the instance lock, at its login
kill -0 "$first"
# The shell's own count of seconds: a date command started under faketime
# would read the same moment each time.
start=$SECONDS
status=0
out=$(timeout 15 "$folder/rentora" 2>&1) || status=$?
elapsed=$((SECONDS - start))
[ -z "$out" ] || { echo "the second copy said: $out"; exit 1; }
[ "$elapsed" -lt 12 ] || { echo "the second copy did not end by itself"; exit 1; }
kill -0 "$first" || { echo "the first copy ended"; exit 1; }
echo "second copy ended silently after ${elapsed}s; status $status"
