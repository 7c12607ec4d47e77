#!/usr/bin/env bash
# rentora-db check and restore: the restore's check of a chosen file from the
# terminal, and the menu's restore, which asks unless --yes and keeps the
# replaced file under a dated name.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
work=$folder/work backup=$folder/backup
mkdir -p "$work" "$backup"

check "init" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$work' init --admin 店长 --password-stdin"
check "init of the backup" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$backup' init --admin 店长 --password-stdin"
check "demo in the backup" 0 "$tool" --dir "$backup" demo --films 7 --members 2
chosen=$(sha256sum < "$backup/cd.mdb")
before=$(sha256sum < "$work/cd.mdb")

check "check of a sound backup" 0 "$tool" --dir "$work" check "$backup/cd.mdb"
says "check of a sound backup" "rentora-db: 检查通过"
printf 'not a database at all, but long enough to have a salt and more' > "$folder/junk"
check "check of a file that is not ours" 1 "$tool" --dir "$work" check "$folder/junk"
says "check of a file that is not ours" "rentora-db: "
says "check of a file that is not ours" "不是本系统的数据库文件"
check "check of a backup with another password" 1 env RENTORA_DB_PASSWORD=zz "$tool" --dir "$work" check "$backup/cd.mdb"
says "check of a backup with another password" "密码不符"
check "check of a missing file" 1 "$tool" --dir "$work" check "$folder/none.mdb"
says "check of a missing file" "rentora-db: 找不到文件 $folder/none.mdb"
check "check of a folder" 1 "$tool" --dir "$work" check "$folder"
says "check of a folder" "rentora-db: 所选的 $folder 不是普通的文件"
check "check without a file" 2 "$tool" --dir "$work" check
# A pipe is said to be no file, at once, never waited on for a writer; nor a device.
mkfifo "$folder/pipe"
for target in "$folder/pipe" /dev/null; do
  check "check of $target" 1 timeout 20 "$tool" --dir "$work" check "$target"
  says "check of $target" "$target 不是普通的文件"
  chinese "check of $target"
done
[ "$(sha256sum < "$backup/cd.mdb")" = "$chosen" ] || { echo "FAIL: check changed the file it read"; fails=$((fails + 1)); }
ls -A "$work" | grep -q '^\.' && { echo "FAIL: check left a copy behind: $(ls -A "$work")"; fails=$((fails + 1)); }

check "a restore answered no" 1 sh -c "echo n | '$tool' --dir '$work' restore '$backup'"
says "a restore answered no" "没有恢复"
[ "$(sha256sum < "$work/cd.mdb")" = "$before" ] || { echo "FAIL: a declined restore changed cd.mdb"; fails=$((fails + 1)); }
check "a restore from a folder without cd.mdb" 1 "$tool" --dir "$work" restore "$folder" --yes
says "a restore from a folder without cd.mdb" "所选文件夹中没有 cd.mdb 文件"
check "a restore" 0 "$tool" --dir "$work" restore "$backup" --yes
[ "$(lastrow "$work/cd.mdb" 'select count(*) from 影片资料;')" = 7 ] || { echo "FAIL: the restore did not bring the films"; fails=$((fails + 1)); }
kept=$(ls "$work" | grep -c '^cd\.mdb\.[0-9]\{8\}-[0-9]\{6\}\.bak$')
[ "$kept" = 1 ] || { echo "FAIL: the replaced file was not kept under a dated name: $(ls "$work")"; fails=$((fails + 1)); }
[ "$(sha256sum < "$backup/cd.mdb")" = "$chosen" ] || { echo "FAIL: restore changed the chosen file"; fails=$((fails + 1)); }
[ "$fails" -eq 0 ] && echo "rentora-db check and restore: all checks hold"
exit "$fails"
