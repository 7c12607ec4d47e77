#!/usr/bin/env bash
# The main window's outer size under a real window manager: a private X server
# (Xvfb) with openbox, and the test program run on it. Skipped (77) only when
# there is no Xvfb.
set -euo pipefail
program=$1
command -v Xvfb >/dev/null || { echo "没有 Xvfb：跳过"; exit 77; }
command -v openbox >/dev/null || { echo "没有 openbox"; exit 1; }
command -v xprop >/dev/null || { echo "没有 xprop（x11-utils）"; exit 1; }
work=$(mktemp -d)
xvfb="" wm=""
cleanup() {
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_CONFIG_HOME="$work"
# The private display has no session bus; none is sought.
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset XAUTHORITY

# A display number of our own. Lock files in /tmp only guard this machine's
# folder: where several machines share one network namespace, a low number's
# abstract socket may already belong to another X server, which Xvfb does not
# notice and which clients then reach first. So a random high number is tried,
# and kept only once a client reaches our server and finds no window manager
# on it yet. -noreset: an X server resets when its last client leaves, and a
# client that connects during the reset (openbox, right after xprop) fails.
started=""
for _ in 1 2 3 4 5; do
    number=$((2000 + RANDOM % 28000))
    [ ! -e "/tmp/.X$number-lock" ] || continue
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    read -r ready <"$work/display" || ready=""
    export DISPLAY=":$number"
    if [ "$ready" = "$number" ] && xprop -root >/dev/null 2>&1 &&
        ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        started=yes
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
done
[ -n "$started" ] || { echo "无法启动专用的 X 显示"; cat "$work/xvfb.log"; exit 1; }

openbox >"$work/openbox.log" 2>&1 &
wm=$!
# Ready once openbox names itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || { echo "openbox 已退出："; cat "$work/openbox.log"; exit 1; }
    sleep 0.1
done
QT_QPA_PLATFORM=xcb "$program"
