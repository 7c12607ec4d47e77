#!/usr/bin/env bash
# A file made before the journal gets it when the program first opens it,
# before anyone has logged in.
set -uo pipefail
program=$1
tool=$2
folder=$(mktemp -d)
trap 'kill "$running" 2>/dev/null || true; rm -rf "$folder"' EXIT
cp "$program" "$tool" "$folder/"
printf 'pw\n' | "$folder/rentora-db" init --admin 店长 --password-stdin 2>/dev/null
sql() { printf "PRAGMA key='jq';\n%s\n" "$1" | sqlcipher "$folder/cd.mdb" 2>/dev/null | tail -n 1; }
sql "drop table 交易记录; drop index 客户日志_借盘; drop index 影片资料_总数;" >/dev/null
[ "$(sql "select count(*) from sqlite_master where name = '交易记录';")" = 0 ] || { echo "not an older file"; exit 1; }
QT_QPA_PLATFORM=offscreen "$folder/rentora" >/dev/null 2>&1 &
running=$!
for _ in $(seq 1 40); do
  [ "$(sql "select count(*) from sqlite_master where name in ('交易记录', '客户日志_借盘', '影片资料_总数');")" = 3 ] && {
    echo "the program brought the older file up to date at its start"
    exit 0
  }
  sleep 0.5
done
echo "the older file still lacks the journal 20 s after the program started"
exit 1
