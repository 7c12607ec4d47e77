#!/usr/bin/env bash
# rentora-db: creates, fills and looks after cd.mdb, with clear errors, and
# never replaces a file without --force.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
rows() { printf 'PRAGMA key=%s;\n%s\n' "'$1'" "$2" | sqlcipher "$folder/cd.mdb" 2>/dev/null | tail -n 1; }

check "init" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin"
[ "$(rows jq 'select count(*) from 管理员;')" = 1 ] || { echo "FAIL: init made no administrator"; fails=$((fails + 1)); }
check "a second init" 1 sh -c "printf 'pw1\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin"
says "a second init" "已经存在；要替换它，请加 --force"
check "demo" 0 "$tool" --dir "$folder" demo --films 12 --members 3
[ "$(rows jq 'select count(*) from 影片资料;')" = 12 ] || { echo "FAIL: demo films"; fails=$((fails + 1)); }
[ "$(rows jq 'select count(*) from 演员;')" = 36 ] || { echo "FAIL: demo actors"; fails=$((fails + 1)); }
check "a second demo" 0 "$tool" --dir "$folder" demo --films 12 --members 3
[ "$(rows jq "select count(*) from 影片资料 where 影片编号 = 'F0000024';")" = 1 ] || { echo "FAIL: a second demo did not add films after the first"; fails=$((fails + 1)); }
before=$(sha256sum < "$folder/cd.mdb")
check "a forced init with an empty password" 1 sh -c "printf '\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin --force"
[ "$(sha256sum < "$folder/cd.mdb")" = "$before" ] || { echo "FAIL: a refused init changed cd.mdb"; fails=$((fails + 1)); }
flock -o "$folder/rentora.lock" sleep 20 &  # the lock stays with flock itself
holder=$!
sleep 0.3
check "a forced init while the program runs" 1 sh -c "printf 'pw2\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin --force"
says "a forced init while the program runs" "rentora.lock 被占用"
check "a rekey while the program runs" 1 sh -c "printf 'kk\n' | '$tool' --dir '$folder' rekey --password-stdin"
says "a rekey while the program runs" "请先退出程序"
kill "$holder"; wait "$holder" 2>/dev/null
[ "$(sha256sum < "$folder/cd.mdb")" = "$before" ] || { echo "FAIL: a refused command changed cd.mdb"; fails=$((fails + 1)); }
check "a forced init starts over" 0 sh -c "printf 'pw2\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin --force"
[ "$(rows jq 'select count(*) from 影片资料;')" = 0 ] || { echo "FAIL: --force kept the old file"; fails=$((fails + 1)); }
check "passwd of nobody" 1 sh -c "printf 'x\n' | '$tool' --dir '$folder' passwd 无人 --password-stdin"
says "passwd of nobody" "没有名叫“无人”的管理员"
# Names and passwords that the login could not take are refused, and nothing is written.
before=$(sha256sum < "$folder/cd.mdb")
check "init with a line break in the name" 2 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --admin '店
长' --password-stdin --force"
says "init with a line break in the name" "管理员名字含有换行符"
check "init with a name of blanks" 2 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --admin '   ' --password-stdin --force"
says "init with a name of blanks" "管理员名字只有空格"
check "init with a name that is no UTF-8" 2 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --admin \"\$(printf '\\377')\" --password-stdin --force"
says "init with a name that is no UTF-8" "UTF-8"
check "init with a NUL in the password" 2 sh -c "printf 'p\\000w\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin --force"
says "init with a NUL in the password" "管理员密码含有控制字符"
check "passwd with a password that is no UTF-8" 2 sh -c "printf 'p\\377w\n' | '$tool' --dir '$folder' passwd 店长 --password-stdin"
says "passwd with a password that is no UTF-8" "UTF-8"
[ "$(sha256sum < "$folder/cd.mdb")" = "$before" ] || { echo "FAIL: a refused name or password changed cd.mdb"; fails=$((fails + 1)); }
check "passwd" 0 sh -c "printf 'pw3\n' | '$tool' --dir '$folder' passwd 店长 --password-stdin"
check "an empty password" 1 sh -c "printf '\n' | '$tool' --dir '$folder' passwd 店长 --password-stdin"
check "a rekey to a password with a blank at its end" 1 sh -c "printf 'kk \n' | '$tool' --dir '$folder' rekey --password-stdin"
says "a rekey to a password with a blank at its end" "不能是空格"
check "rekey" 0 sh -c "printf 'kk\n' | '$tool' --dir '$folder' rekey --password-stdin"
grep -qx 'password=kk' "$folder/rentora.ini" || { echo "FAIL: rekey did not save the setting"; fails=$((fails + 1)); }
[ "$(rows kk 'select count(*) from 管理员;')" = 1 ] || { echo "FAIL: the new password does not open the file"; fails=$((fails + 1)); }
[ "$(stat -c %a "$folder/rentora.ini")" = 600 ] || { echo "FAIL: rentora.ini is readable by others"; fails=$((fails + 1)); }
[ "$(stat -c %a "$folder/cd.mdb")" = 600 ] || { echo "FAIL: cd.mdb is readable by others"; fails=$((fails + 1)); }
# A [server] password written into rentora.ini by hand, before the program has run again.
cp -p "$folder/rentora.ini" "$folder/ini.kept"
printf '[server]\nhost=/nonexistent\npassword=geheim\n' >> "$folder/rentora.ini"
chmod 644 "$folder/rentora.ini" "$folder/cd.mdb"
"$tool" --dir "$folder" level 店长 高级管理员 >/dev/null 2>&1
[ "$(stat -c %a "$folder/rentora.ini")" = 600 ] || { echo "FAIL: the tool left rentora.ini readable by others"; fails=$((fails + 1)); }
[ "$(stat -c %a "$folder/cd.mdb")" = 600 ] || { echo "FAIL: the tool left cd.mdb readable by others"; fails=$((fails + 1)); }
mv "$folder/ini.kept" "$folder/rentora.ini"
check "level of nobody" 1 "$tool" --dir "$folder" level 无人 普通管理员
says "level of nobody" "没有名叫“无人”的管理员"
check "the last senior demoted" 1 "$tool" --dir "$folder" level 店长 普通管理员
says "the last senior demoted" "最后一个高级管理员"
check "a level that is none" 2 "$tool" --dir "$folder" level 店长 老板
check "level" 0 "$tool" --dir "$folder" level 店长 高级管理员
[ "$(rows kk "select 级别 from 管理员 where 名字 = '店长';")" = 高级管理员 ] || { echo "FAIL: level"; fails=$((fails + 1)); }
# Another tool writes a film: its name waits in the queue until reindex.
printf "PRAGMA key='kk';\ninsert into 影片资料 (影片编号, 影片名称) values ('X1', '英雄');\n" | sqlcipher "$folder/cd.mdb" >/dev/null 2>&1
[ "$(rows kk 'select count(*) from 检索待办;')" = 1 ] || { echo "FAIL: another tool's write is not queued"; fails=$((fails + 1)); }
check "reindex" 0 "$tool" --dir "$folder" reindex
says "reindex" "名字索引已经重新建立"
[ "$(rows kk 'select count(*) from 检索待办;')" = 0 ] || { echo "FAIL: reindex left the queue"; fails=$((fails + 1)); }
[ "$(rows kk "select count(*) from 影片首字母 where 首字母 = 'yx';")" = 1 ] || { echo "FAIL: reindex missed the film"; fails=$((fails + 1)); }
check "reindex takes no options" 2 "$tool" --dir "$folder" reindex --all
check "a wrong password" 1 env RENTORA_DB_PASSWORD=zz "$tool" --dir "$folder" demo --films 1
says "a wrong password" "数据库密码错误"
check "an unknown command" 2 "$tool" --dir "$folder" frobnicate
says "an unknown command" "用法：rentora-db"
check "a missing folder" 1 "$tool" --dir "$folder/none" demo --films 1
check "a bad number" 2 "$tool" --dir "$folder" demo --films lots
[ "$fails" -eq 0 ] && echo "rentora-db: all checks hold"
exit "$fails"
