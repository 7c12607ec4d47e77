#!/usr/bin/env bash
# rentora-db backup: the automatic backup's copy from the terminal, its
# failures said in Chinese with a non-zero end, the count it keeps, a restore
# from one dated copy, and a kill -9 at any moment of a copy, which leaves no
# new copy or a whole one.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
work=$folder/work stick=$folder/stick
mkdir -p "$work" "$stick"
dated() { ls "$1" | grep -c '^cd\.mdb\.[0-9]\{8\}-[0-9]\{6\}\(-[0-9]*\)\?$'; }

check "init" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$work' init --admin 店长 --password-stdin"
check "demo" 0 "$tool" --dir "$work" demo --films 30 --members 2
check "backup without a folder" 1 "$tool" --dir "$work" backup
says "backup without a folder" "没有设定备份文件夹"
check "backup to a missing folder" 1 "$tool" --dir "$work" backup --to "$stick/unplugged"
says "backup to a missing folder" "不存在（U 盘或移动硬盘没有接好？）"
[ -e "$stick/unplugged" ] && { echo "FAIL: the missing folder was made"; fails=$((fails + 1)); }
check "backup with a word it does not know" 2 "$tool" --dir "$work" backup --keep 3
printf '[backup]\nfolder=%s\nkeep=2\n' "$stick" >> "$work/rentora.ini"
for n in 1 2 3; do
  check "backup $n" 0 "$tool" --dir "$work" backup
  says "backup $n" "数据库已经备份为 $stick/cd.mdb."
  sleep 1
done
[ "$(dated "$stick")" = 2 ] || { echo "FAIL: keep=2 kept $(ls "$stick")"; fails=$((fails + 1)); }
for copy in "$stick"/cd.mdb.*; do
  [ "$(lastrow "$copy" 'select count(*) from 影片资料;')" = 30 ] || { echo "FAIL: $copy does not hold the films"; fails=$((fails + 1)); }
  [ "$(stat -c %a "$copy")" = 600 ] || { echo "FAIL: $copy is readable by others"; fails=$((fails + 1)); }
done
grep -q '^lastgood=' "$work/autobackup.state" || { echo "FAIL: the last good copy was not noted"; fails=$((fails + 1)); }

check "restore from a folder of dated copies" 1 "$tool" --dir "$work" restore "$stick" --yes
says "restore from a folder of dated copies" "30 部影片"
check "demo after the copies" 0 "$tool" --dir "$work" demo --films 5
newest=$(ls "$stick"/cd.mdb.* | sort | tail -n 1)
check "restore of one dated copy" 0 "$tool" --dir "$work" restore "$newest" --yes
[ "$(lastrow "$work/cd.mdb" 'select count(*) from 影片资料;')" = 30 ] || { echo "FAIL: the restore did not bring the copy's films"; fails=$((fails + 1)); }
ls -A "$work" | grep -q '^\.' && { echo "FAIL: restore left a private file: $(ls -A "$work")"; fails=$((fails + 1)); }

# kill -9 at moments through a copy of a larger file: never part of a copy under a dated name.
check "demo, larger" 0 "$tool" --dir "$work" demo --films 20000
sed -i 's/^keep=2$/keep=1000/' "$work/rentora.ini"
for delay in 0.01 0.05 0.1 0.2 0.3 0.5 0.8; do
  "$tool" --dir "$work" backup > /dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  sleep 1
done
for copy in "$stick"/cd.mdb.*; do
  check "a copy after kill -9: $(basename "$copy")" 0 "$tool" --dir "$work" check "$copy"
done
check "a backup after the kills" 0 "$tool" --dir "$work" backup
ls -A "$stick" | grep -q '^\.' && { echo "FAIL: a killed copy left its parts: $(ls -A "$stick")"; fails=$((fails + 1)); }
[ "$fails" -eq 0 ] && echo "rentora-db backup: all checks hold"
exit "$fails"
