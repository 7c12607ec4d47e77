#!/usr/bin/env bash
# A throwaway PostgreSQL for the tests: its own cluster in DIR, a Unix socket in DIR, no TCP.
#   pgserver.sh start DIR   makes the cluster (once) and starts it; prints nothing on success
#   pgserver.sh stop DIR    stops it at once and removes DIR
#   pgserver.sh kill DIR    stops it at once, as a power cut would, and keeps its data
# The server will not run as root, so under root the cluster belongs to the user nobody.
# Commits do not wait for the disc here (RENTORA_PG_DURABLE=1 makes them wait):
# the suite checks what each counter sees, and the bench keeps the default.
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || dirname "$(command -v pg_ctl)")
as=()
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u nobody --); fi
case "$action" in
  start)
    mkdir -p "$dir"
    if [ ${#as[@]} -gt 0 ]; then chown nobody "$dir"; fi
    chmod 700 "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      # The C locale makes lower() fold the 26 ASCII letters only, as the embedded file does.
      "${as[@]}" "$bin/initdb" -D "$dir/data" -U rentora --auth=trust --locale=C --encoding=UTF8 >"$dir/initdb.log" 2>&1
    fi
    commit=off
    [ -n "${RENTORA_PG_DURABLE:-}" ] && commit=on
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c synchronous_commit=$commit -c max_connections=100" start >/dev/null
    ;;
  kill)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    ;;
  stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
      "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *) echo "usage: pgserver.sh start|stop|kill DIR" >&2; exit 2 ;;
esac
