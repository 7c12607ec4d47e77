#!/usr/bin/env bash
# A rentora.lock that no running copy holds (empty, left by a crash, written on
# another computer, an empty folder of that name) never keeps the program out:
# past its splash the program is still running, at its login.
set -euo pipefail
program=$1
tool=$2
root=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$root"' EXIT
export QT_QPA_PLATFORM=offscreen
cases=(empty crashed foreign folder)
for c in "${cases[@]}"; do
  d="$root/$c"
  mkdir "$d"
  cp "$program" "$tool" "$d/"
  printf 'pw\n' | "$d/rentora-db" init --admin 店长 --password-stdin 2>/dev/null
  case $c in
    empty) : > "$d/rentora.lock" ;;
    crashed) printf '999999\nrentora\n%s\n' "$(hostname)" > "$d/rentora.lock" ;;
    foreign) printf '1234\nrentora\nanother-computer\n' > "$d/rentora.lock" ;;
    folder) mkdir "$d/rentora.lock" ;;
  esac
  "$d/rentora" >/dev/null 2>&1 &
  pids+=($!)
done
sleep 4.5   # past every splash
fails=0
for i in "${!cases[@]}"; do
  if ! kill -0 "${pids[$i]}" 2>/dev/null; then
    echo "FAIL: with a ${cases[$i]} rentora.lock the program ended"
    fails=$((fails + 1))
  fi
done
[ "$fails" -eq 0 ] && echo "every stale rentora.lock was taken over"
exit "$fails"
