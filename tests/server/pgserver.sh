#!/usr/bin/env bash
# A throwaway PostgreSQL for the tests: its own cluster, a Unix socket, no TCP.
#   pgserver.sh start DIR   makes the cluster (once) and starts it; prints nothing on success
#   pgserver.sh stop DIR    stops it at once and removes it and DIR
#   pgserver.sh kill DIR    stops it at once, as a power cut would, and keeps its data
# DIR is what the tests are told (the socket folder); it is a link to a private
# folder under /tmp that the server's user owns, with the cluster, its socket and
# its logs. The build folder may lie where that user cannot reach (root's home
# is 0700), and the server will not run as root, so under root the cluster
# belongs to the user nobody.
# RENTORA_PG_TLS=FOLDER (with server.crt and server.key) and RENTORA_PG_PORT=N make it
# listen on 127.0.0.1:N as well, TLS only, with password logins there (the socket stays trusted).
# Commits do not wait for the disc here (RENTORA_PG_DURABLE=1 makes them wait):
# the suite checks what each counter sees, and the bench keeps the default.
set -euo pipefail
#   pgserver.sh standby DIR PRIMARY   makes DIR's cluster a streaming standby of the one at PRIMARY
#                           (pg_basebackup -R) and starts it
#   pgserver.sh promote DIR makes the standby at DIR the primary
usage() { echo "用法：pgserver.sh start|stop|kill|promote DIR，或 pgserver.sh standby DIR PRIMARY" >&2; exit 2; }
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi
action=$1
# The server is a machine of its own, on its own clock: a suite run under
# faketime must not hand it the faked one, on which its lock and deadlock
# timeouts never came due (two counters in a deadlock waited for ever).
if [ -n "${FAKETIME:-}" ] || [[ "${LD_PRELOAD:-}" == *libfaketime* ]]; then
  keep=""
  IFS=: read -ra libs <<< "${LD_PRELOAD:-}"
  for lib in "${libs[@]}"; do case $lib in *libfaketime*) ;; *) keep=${keep:+$keep:}$lib ;; esac; done
  unset FAKETIME FAKETIME_DONT_FAKE_MONOTONIC
  if [ -n "$keep" ]; then export LD_PRELOAD="$keep"; else unset LD_PRELOAD; fi
fi
primary=""
if [ "$action" = standby ]; then
  [ $# -eq 3 ] || usage
  primary=$(readlink "$(realpath -m -s "$3")")
  action=start
elif [ $# -ne 2 ]; then usage; fi
# The tools run from / so that the server's user never needs the caller's folder.
dir=$(realpath -m -s "$2")
cd /
as=()
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u nobody --); fi

say() { echo "pgserver.sh：$*" >&2; }
# The private folder DIR leads to, or nothing when there is none (yet).
home() { if [ -L "$dir" ]; then readlink "$dir"; fi; }
# The last lines of a log the server or initdb wrote, to show why it failed.
show() { if [ -f "$1" ]; then sed 's/^/    /' "$1" | tail -n 20 >&2; fi; }

case "$action" in
  start)
    bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)
    if [ -z "$bin" ] && command -v pg_ctl >/dev/null; then bin=$(dirname "$(command -v pg_ctl)"); fi
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
      say "找不到 PostgreSQL 的 initdb 和 pg_ctl（应在 /usr/lib/postgresql/15/bin）；请先运行 scripts/setup.sh"
      exit 1
    fi
    pgdata=$(home)
    if [ -n "$pgdata" ] && [ ! -d "$pgdata" ]; then rm -f "$dir"; pgdata=""; fi  # /tmp was emptied
    if [ -z "$pgdata" ]; then
      # A folder left by an older form of this script, which kept the cluster in DIR itself.
      if [ -e "$dir" ]; then rm -rf "$dir"; fi
      if ! mkdir -p "$(dirname "$dir")"; then say "无法建立文件夹 $(dirname "$dir")"; exit 1; fi
      # mktemp makes it 0700 under a name nobody can guess; then it is handed to the server's user.
      if ! pgdata=$(mktemp -d /tmp/rentora-pg.XXXXXX); then say "无法在 /tmp 中建立临时文件夹"; exit 1; fi
      if [ ${#as[@]} -gt 0 ] && ! chown nobody "$pgdata"; then
        say "无法把 $pgdata 交给用户 nobody"; rm -rf "$pgdata"; exit 1
      fi
      if ! ln -s "$pgdata" "$dir"; then say "无法建立链接 $dir"; rm -rf "$pgdata"; exit 1; fi
    fi
    if [ ${#as[@]} -gt 0 ] && ! "${as[@]}" test -w "$pgdata"; then
      say "用户 nobody 无法写入 $pgdata"; exit 1
    fi
    if [ -n "$primary" ] && [ ! -f "$pgdata/data/PG_VERSION" ]; then
      # A copy of the primary taken over its socket, which then follows it (-R writes how).
      if ! "${as[@]}" "$bin/pg_basebackup" -h "$primary" -U rentora -D "$pgdata/data" -R -X stream \
          >"$pgdata/basebackup.log" 2>&1; then
        say "pg_basebackup 未能从 $primary 复制出备用服务器："
        show "$pgdata/basebackup.log"
        exit 1
      fi
    fi
    if [ ! -f "$pgdata/data/PG_VERSION" ]; then
      # The C locale makes lower() fold the 26 ASCII letters only, as the embedded file does.
      if ! "${as[@]}" "$bin/initdb" -D "$pgdata/data" -U rentora --auth=trust --locale=C --encoding=UTF8 \
          >"$pgdata/initdb.log" 2>&1; then
        say "initdb 未能建立数据库集群（$pgdata/data）："
        show "$pgdata/initdb.log"
        exit 1
      fi
    fi
    commit=off
    [ -n "${RENTORA_PG_DURABLE:-}" ] && commit=on
    listen="-c listen_addresses=''"
    if [ -n "${RENTORA_PG_TLS:-}" ]; then
      # The key must belong to the server's user and be readable by it alone.
      cp "$RENTORA_PG_TLS/server.crt" "$RENTORA_PG_TLS/server.key" "$pgdata/"
      chmod 600 "$pgdata/server.key"
      if [ ${#as[@]} -gt 0 ]; then chown nobody "$pgdata/server.crt" "$pgdata/server.key"; fi
      hba="$pgdata/data/pg_hba.conf"
      "${as[@]}" sh -c "grep -v '^host' '$hba' > '$hba.new' && echo 'hostssl all all 127.0.0.1/32 scram-sha-256' >> '$hba.new' && mv '$hba.new' '$hba'"
      listen="-c listen_addresses=127.0.0.1 -c port=${RENTORA_PG_PORT:-5432} -c ssl=on -c ssl_cert_file=$pgdata/server.crt -c ssl_key_file=$pgdata/server.key"
    fi
    if ! "${as[@]}" "$bin/pg_ctl" -D "$pgdata/data" -l "$pgdata/server.log" -w -t 60 \
        -o "$listen -c unix_socket_directories='$pgdata' -c synchronous_commit=$commit -c max_connections=100" \
        start >"$pgdata/pg_ctl.log" 2>&1; then
      say "PostgreSQL 未能启动（数据在 $pgdata/data）："
      show "$pgdata/pg_ctl.log"
      show "$pgdata/server.log"
      exit 1
    fi
    ;;
  kill)
    pgdata=$(home)
    if [ -n "$pgdata" ] && [ -f "$pgdata/data/postmaster.pid" ]; then
      bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || dirname "$(command -v pg_ctl)")
      "${as[@]}" "$bin/pg_ctl" -D "$pgdata/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    ;;
  stop)
    pgdata=$(home)
    if [ -n "$pgdata" ] && [ -f "$pgdata/data/postmaster.pid" ]; then
      bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || dirname "$(command -v pg_ctl)")
      "${as[@]}" "$bin/pg_ctl" -D "$pgdata/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    # Only a folder this script made is removed, never whatever a link might name.
    case "$pgdata" in /tmp/rentora-pg.*) rm -rf "$pgdata" ;; esac
    rm -rf "$dir"
    ;;
  promote)
    pgdata=$(home)
    bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || dirname "$(command -v pg_ctl)")
    if ! "${as[@]}" "$bin/pg_ctl" -D "$pgdata/data" -w promote >"$pgdata/promote.log" 2>&1; then
      say "备用服务器未能成为主服务器："
      show "$pgdata/promote.log"
      exit 1
    fi
    ;;
  *) usage ;;
esac
