#!/usr/bin/env bash
# The main window's outer size under a real window manager: a private X server
# (Xvfb) with openbox, and the test program run on it. Skipped (77) only when
# there is no Xvfb.
set -euo pipefail
program=$1
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
command -v openbox >/dev/null || { echo "no openbox"; exit 1; }
work=$(mktemp -d)
xvfb="" wm=""
cleanup() {
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number to fd 3.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r number <"$work/display"
export DISPLAY=":$number"
export HOME="$work" XDG_CONFIG_HOME="$work"
# The private display has no session bus; none is sought.
export DBUS_SESSION_BUS_ADDRESS=disabled:
openbox >"$work/openbox.log" 2>&1 &
wm=$!
# Ready once openbox names itself on the root window; without xprop the test
# program waits for the frame itself.
if command -v xprop >/dev/null; then
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$wm" || { cat "$work/openbox.log"; exit 1; }
        sleep 0.1
    done
fi
QT_QPA_PLATFORM=xcb "$program"
