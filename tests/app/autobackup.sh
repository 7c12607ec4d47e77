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
# The screen's rules for the folder, given with --to: each is said and nothing is made.
echo "a file" > "$folder/plain"
mkdir -p "$stick/sub"
for target in "$folder/plain:不是文件夹" "stick:请选择备份文件夹的完整路径" "$stick/sub/..:不能有“.”或“..”" \
  "$work:不能是程序本身的文件夹" "$work/:不能是程序本身的文件夹" "$(printf '%s/a\tb' "$stick"):不能有控制字符"; do
  to=${target%:*} why=${target##*:}
  check "backup --to $to" 1 sh -c "cd '$folder' && '$tool' --dir '$work' backup --to '$to'"
  says "backup --to $to" "$why"
  chinese "backup --to $to" "$to"
done
rmdir "$stick/sub"
[ -z "$(ls -A "$stick")" ] ||
  { echo "FAIL: a refused folder got something: $(ls -A "$stick" "$work")"; fails=$((fails + 1)); }
# And the count in [backup]: a count that is none is said, never read as 14 or as 1000.
for keep in 0 -1 abc "" 1001; do
  if [ -e "$work/rentora.ini" ]; then cp -p "$work/rentora.ini" "$folder/ini.saved"; else : > "$folder/ini.saved"; fi
  printf '[backup]\nfolder=%s\nkeep=%s\n' "$stick" "$keep" >> "$work/rentora.ini"
  check "backup with keep=$keep" 1 "$tool" --dir "$work" backup
  says "backup with keep=$keep" "keep=$keep 不对：保留的份数应是 1 到 1000 之间的整数"
  mv "$folder/ini.saved" "$work/rentora.ini"
done
[ -z "$(ls -A "$stick")" ] || { echo "FAIL: a refused count made a copy: $(ls -A "$stick")"; fails=$((fails + 1)); }
# A folder in the place of autobackup.state: nothing is made, and it is said.
mv "$work/autobackup.state" "$folder/state.saved"
mkdir "$work/autobackup.state"
check "backup with autobackup.state a folder" 1 "$tool" --dir "$work" backup --to "$stick"
says "backup with autobackup.state a folder" "autobackup.state 是文件夹"
[ -z "$(ls -A "$stick")" ] || { echo "FAIL: a copy was made without its record: $(ls -A "$stick")"; fails=$((fails + 1)); }
rmdir "$work/autobackup.state"
mv "$folder/state.saved" "$work/autobackup.state"
printf '[backup]\nfolder=%s\nkeep=2\n' "$stick" >> "$work/rentora.ini"
for n in 1 2 3; do
  check "backup $n" 0 "$tool" --dir "$work" backup
  says "backup $n" "数据库已经备份为 $stick/cd.mdb."
  sleep 1
done
[ "$(dated "$stick")" = 2 ] || { echo "FAIL: keep=2 kept $(ls "$stick")"; fails=$((fails + 1)); }
# Copies named for a later day by another machine, and a file planted under a
# dated name, are not the program's: the copy just made stays, and so do they.
cp "$work/cd.mdb" "$stick/cd.mdb.29990104-020228"
cp "$work/cd.mdb" "$stick/cd.mdb.29990105-020228"
: > "$stick/cd.mdb.20260001-000000"
check "backup beside later names" 0 "$tool" --dir "$work" backup
made=$(sed -n 's/^数据库已经备份为 //p' <<<"$out")
[ -n "$made" ] && [ -f "$made" ] || { echo "FAIL: the copy just made is gone: $out; $(ls "$stick")"; fails=$((fails + 1)); }
[ "$(dated "$stick")" = 5 ] || { echo "FAIL: the rotation took a copy it did not make: $(ls "$stick")"; fails=$((fails + 1)); }
rm "$stick/cd.mdb.29990104-020228" "$stick/cd.mdb.29990105-020228" "$stick/cd.mdb.20260001-000000"
sleep 1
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
# A damaged copy: refused in Chinese alone, and its private folder goes with the run.
damaged=$folder/cd.mdb.20261201-090000
cp "$newest" "$damaged"
printf 'XXXXXXXXXXXXXXXXXXXXXXXX' | dd of="$damaged" bs=1 seek=$((4096 * 5 + 100)) conv=notrunc 2> /dev/null
for n in 1 2; do
  check "restore of a damaged copy $n" 1 "$tool" --dir "$work" restore "$damaged" --yes
  says "restore of a damaged copy $n" "已经损坏"
  chinese "restore of a damaged copy $n"
  ls -A "$work" | grep -q '^\.' && { echo "FAIL: a failed restore left: $(ls -A "$work")"; fails=$((fails + 1)); }
done
check "check of a damaged copy" 1 "$tool" --dir "$work" check "$damaged"
chinese "check of a damaged copy"
mkfifo "$folder/pipe"
check "restore of a pipe" 1 "$tool" --dir "$work" restore "$folder/pipe" --yes
says "restore of a pipe" "不是普通的文件，也不是文件夹"
# What runs that died left in the program's folder goes at the next start; a
# live run's, a name of another form and a folder's folder stay.
dead=$(sh -c 'echo $$')
mkdir -p "$work/.restore-$dead-0" "$work/.restore-keepme/sub" "$work/.restore-$$-0"
ln -s "$newest" "$work/.restore-$dead-0/cd.mdb"
for name in .cd.mdb.check-$dead-0 .cd.mdb.check-$dead-0-journal .cd.mdb.offer-$dead-3 .cd.mdb.partial-$dead-1 .cd.mdb.old-$dead-0; do
  echo left > "$work/$name"
done
check "a start after dead runs" 0 "$tool" --dir "$work" report stock
left=$(ls -A "$work" | grep '^\.' | tr '\n' ' ')
[ "$left" = ".restore-$$-0 .restore-keepme " ] || { echo "FAIL: after the sweep: $left"; fails=$((fails + 1)); }
[ -f "$newest" ] || { echo "FAIL: the sweep followed a link"; fails=$((fails + 1)); }
# The file a dead restore kept aside may be the only copy of the replaced data: it is kept as a dated copy.
kept=$(grep -lx left "$work"/cd.mdb.*.bak 2>/dev/null)
[ -n "$kept" ] || { echo "FAIL: the kept-aside file was not kept as a dated copy: $(ls -A "$work")"; fails=$((fails + 1)); }
rm -rf $kept "$work/.restore-$$-0" "$work/.restore-keepme"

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
