#!/usr/bin/env bash
# The program without a display says in Chinese why it cannot start and ends
# with status 1, before Qt would abort in English; a platform that needs no
# display still starts, and a normal start prints nothing on the terminal.
set -uo pipefail
program=$1
tool=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
. "$(dirname "$0")/checks.sh"
cp "$program" "$tool" "$folder/"
printf 'pw\n' | "$folder/rentora-db" init --admin 店长 --password-stdin >/dev/null 2>&1
export HOME="$folder" XDG_CONFIG_HOME="$folder"
unset XDG_RUNTIME_DIR
# A display number that nothing answers on: no socket, no lock file.
none=$((30000 + RANDOM % 2000))
while [ -e "/tmp/.X$none-lock" ] || [ -e "/tmp/.X11-unix/X$none" ]; do none=$((none + 1)); done

# The environment given, status wanted, text the terminal shows (none: nothing at all).
cases=(
  "|1|没有图形桌面"
  "DISPLAY=:$none|1|连接不到图形桌面（DISPLAY=:$none）"
  "DISPLAY=localhost:$none|1|连接不到图形桌面（DISPLAY=localhost:$none）"
  "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-$none DISPLAY=:$none|1|WAYLAND_DISPLAY=wayland-$none"
  "QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-$none|1|没有图形桌面"
  "QT_QPA_PLATFORM=offscreen|124|"
  "QT_QPA_PLATFORM=minimal DISPLAY=:$none|124|"
  "QT_QPA_PLATFORM=xcb;offscreen|124|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r given want text <<<"$c"
  read -ra vars <<<"$given"
  check "start with '$given'" "$want" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" \
    timeout 4 "$folder/rentora"
  if [ -n "$text" ]; then
    says "start with '$given'" "$text"
    chinese "start with '$given'" localhost wayland
  elif [ -n "$out" ]; then
    echo "FAIL: start with '$given' printed: $out"
    fails=$((fails + 1))
  fi
done
# The platform named on the command line counts as well.
check "-platform offscreen" 124 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  timeout 4 "$folder/rentora" -platform offscreen
[ "$fails" -eq 0 ] && echo "rentora without a display: all checks hold"
exit "$fails"
