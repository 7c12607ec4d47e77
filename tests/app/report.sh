#!/usr/bin/env bash
# rentora-db report: brings an older file up to date, prints aligned tables,
# saves CSV with a byte-order mark, and refuses what it cannot use.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
sql() { printf "PRAGMA key='jq';\n%s\n" "$1" | sqlcipher "$folder/cd.mdb" 2>/dev/null | tail -n 1; }

check "init" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin"
check "demo" 0 "$tool" --dir "$folder" demo --films 3 --members 2
# A file from before the journal: any command brings it up to date.
sql "drop table 交易记录; drop index 客户日志_借盘; drop index 影片资料_总数;" >/dev/null
[ "$(sql "select count(*) from sqlite_master where name = '交易记录';")" = 0 ] || { echo "FAIL: not an older file"; fails=$((fails + 1)); }
check "a report of an older file" 0 "$tool" --dir "$folder" report stock --max 4
[ "$(sql "select count(*) from sqlite_master where name in ('交易记录', '客户日志_借盘', '影片资料_总数');")" = 3 ] ||
  { echo "FAIL: the older file was not upgraded"; fails=$((fails + 1)); }
says "stock" "影片编号  影片名称     总数"
says "stock" "F0000001  影片0000001     4"
sql "insert into 交易记录 values ('2026-11-03T10:00:00', '销售', 'F1', '甲', '张三', 30, '店长', null),
  ('2026-11-03T11:00:00', '出租', 'F1', '甲', '张三', 5, '店长', null),
  ('2026-11-30T23:59:59', '出租', 'F2', '乙', '李四', null, '店长', null);" >/dev/null
check "takings" 0 "$tool" --dir "$folder" report takings --from 2026-11-01 --to 2026-11-30
says "takings" "2026-11-03         1        30         1         5        35"
says "takings" "合计               1        30         2         5        35"
check "top to a CSV file" 0 "$tool" --dir "$folder" report top --from 2026-11-01 --to 2026-11-30 --csv "$folder/top.csv"
[ "$(head -c 3 "$folder/top.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "FAIL: no byte-order mark"; fails=$((fails + 1)); }
grep -q $'^1,F1,甲,1,5\r$' "$folder/top.csv" || { echo "FAIL: top.csv lacks F1: $(cat "$folder/top.csv")"; fails=$((fails + 1)); }
[ "$(head -c 10 "$folder/top.csv" | tail -c 7)" = "名次," ] || { echo "FAIL: top.csv does not begin with its headings"; fails=$((fails + 1)); }
[ "$(stat -c %a "$folder/top.csv")" = 600 ] || { echo "FAIL: top.csv is $(stat -c %a "$folder/top.csv"), not 600"; fails=$((fails + 1)); }
# An existing file is kept without --force; a link planted under the old
# temporary name or the final one never has its target written.
echo precious > "$folder/victim"
ln -s "$folder/victim" "$folder/top.csv.part"
check "a CSV file that exists" 1 "$tool" --dir "$folder" report top --from 2026-11-01 --to 2026-11-30 --csv "$folder/top.csv"
says "a CSV file that exists" "--force"
ln -s "$folder/victim" "$folder/linked.csv"
check "a CSV over a link without --force" 1 "$tool" --dir "$folder" report stock --csv "$folder/linked.csv"
check "a CSV replaced with --force" 0 "$tool" --dir "$folder" report top --from 2026-11-01 --to 2026-11-30 --csv "$folder/top.csv" --force
# --force replaces a regular file only: a link, a pipe or a device is refused as what it is and left alone.
mkfifo "$folder/pipe.csv"
ln -s /proc/self/fd/1 "$folder/stdout.csv"
for target in linked.csv:符号链接 stdout.csv:符号链接 pipe.csv:命名管道 /dev/null:设备 /dev/full:设备; do
  name=${target%%:*} kind=${target#*:}
  case $name in /*) path=$name ;; *) path=$folder/$name ;; esac
  check "a CSV with --force onto $path" 1 "$tool" --dir "$folder" report stock --csv "$path" --force
  says "a CSV with --force onto $path" "$path 是$kind，不是普通的文件，没有写入它"
  grep -q 已保存到 "$out" && { echo "FAIL: $path said it was saved"; fails=$((fails + 1)); }
done
[ "$(cat "$folder/victim")" = precious ] || { echo "FAIL: the link's target was written"; fails=$((fails + 1)); }
[ -L "$folder/linked.csv" ] && [ -L "$folder/stdout.csv" ] && [ -p "$folder/pipe.csv" ] ||
  { echo "FAIL: a link or a pipe was replaced: $(ls -l "$folder")"; fails=$((fails + 1)); }
[ -c /dev/null ] || { echo "FAIL: /dev/null is no longer a device"; fails=$((fails + 1)); }
check "a CSV onto a pipe without --force" 1 "$tool" --dir "$folder" report stock --csv "$folder/pipe.csv"
says "a CSV onto a pipe without --force" "是命名管道，不是普通的文件，没有写入它"
long=$(printf 'a%.0s' $(seq 250)).csv
check "a CSV of a name 254 characters long" 0 "$tool" --dir "$folder" report stock --csv "$folder/$long"
[ -f "$folder/$long" ] || { echo "FAIL: the long name was not saved"; fails=$((fails + 1)); }
# A name that begins like a formula stays text in the spreadsheet.
sql "update 影片资料 set 影片名称 = '=HYPERLINK(\"http://x\")' where 影片编号 = 'F0000001';" >/dev/null
check "a formula-like name" 0 "$tool" --dir "$folder" report stock --max 9 --csv "$folder/stock.csv"
grep -q $'^F0000001,"\'=HYPERLINK(""http://x"")",' "$folder/stock.csv" ||
  { echo "FAIL: the formula is not neutralised: $(cat "$folder/stock.csv")"; fails=$((fails + 1)); }
check "out" 0 "$tool" --dir "$folder" report out --to 2026-12-31 --days 0
says "out" "借盘日期    客户姓名    影片编号  影片名称"
# The note names the day the report was made; a rental dated later stands out as such.
sql "insert into 客户日志 values ('未来客', 'F0000001', '9999-01-01');" >/dev/null
check "out to the last day" 0 at "2026-12-15 12:00:00" "$tool" --dir "$folder" report out --to 9999-12-31
says "out to the last day" "截至 2026-12-15 借出"
says "out to the last day" "未来客"
says "out to the last day" "日期晚于今天"
# Today is the machine's local date: at one moment, the last day of 2026 in Los
# Angeles is the first of 2027 in Shanghai, and "this month" follows it.
for zone in "Asia/Shanghai|2027-01-01|2027-01-01 至 2027-01-31" \
  "America/Los_Angeles|2026-12-31|2026-12-01 至 2026-12-31"; do
  IFS='|' read -r tz day month <<<"$zone"
  TZ=$tz check "this month at the turn of the year in $tz" 0 at "2027-01-01 02:00:00 UTC" \
    "$tool" --dir "$folder" report takings
  says "this month at the turn of the year in $tz" "$month"
  TZ=$tz check "out at the turn of the year in $tz" 0 at "2027-01-01 02:00:00 UTC" "$tool" --dir "$folder" report out
  says "out at the turn of the year in $tz" "截至 $day 借出"
done
check "an unknown report" 2 "$tool" --dir "$folder" report profits
says "an unknown report" "没有名为 profits 的报表"
check "a date that is none" 2 "$tool" --dir "$folder" report takings --from 2026-02-30
says "a date that is none" "YYYY-MM-DD"
check "a period to the last day" 0 "$tool" --dir "$folder" report takings --from 9999-11-01 --to 9999-12-31
says "a period to the last day" "9999-12-31"
check "a year past the calendar" 2 "$tool" --dir "$folder" report takings --from 9999-12-01 --to 10000-01-01
check "a period backwards" 2 "$tool" --dir "$folder" report takings --from 2026-12-02 --to 2026-12-01
check "a CSV file that cannot be written" 1 "$tool" --dir "$folder" report stock --csv "$folder/none/x.csv"
[ "$fails" -eq 0 ] && echo "rentora-db report: all checks hold"
exit "$fails"
