#!/usr/bin/env bash
# rentora-db stocktake: a handheld scanner's codes added to the open count, the
# differences printed, the adjustment made only for a senior with the right password;
# and report shifts, the cash-ups of a period.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
sql() { printf "PRAGMA key='jq';\n%s\n" "$1" | sqlcipher "$folder/cd.mdb" 2>/dev/null | tail -n 1; }

check "init" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin"
check "demo" 0 "$tool" --dir "$folder" demo --films 2
stock1=$(sql "select 总数 from 影片资料 where 影片编号 = 'F0000001';")
printf 'F0000001\r\nf0000001\n\nX42\n' > "$folder/scans.txt"
check "scans" 0 "$tool" --dir "$folder" stocktake --scans "$folder/scans.txt"
says "scans" "已开始新的盘点"
says "scans" "已清点 3 张，其中 1 张的编号没有影片"
says "scans" "盘点差异"
says "scans" "X42"
chinese "scans" X42 F0000001 F0000002
[ "$(sql "select count(*) from 盘点清点;")" = 3 ] || { echo "FAIL: the scans were not kept"; fails=$((fails + 1)); }
check "a wrong password" 1 sh -c "printf 'nope\n' | '$tool' --dir '$folder' stocktake --apply --admin 店长 --password-stdin"
[ "$(sql "select count(*) from 盘点清点;")" = 3 ] || { echo "FAIL: a wrong password changed the count"; fails=$((fails + 1)); }
check "apply" 0 sh -c "printf 'pw1\n' | '$tool' --dir '$folder' stocktake --apply --admin 店长 --password-stdin"
says "apply" "库存已按盘点结果调整"
[ "$(sql "select 总数 from 影片资料 where 影片编号 = 'F0000001';")" = 2 ] || { echo "FAIL: F0000001 not set to 2 (was $stock1)"; fails=$((fails + 1)); }
[ "$(sql "select count(*) from 交易记录 where 交易类型 = '盘点调整';")" -ge 1 ] || { echo "FAIL: no journal line"; fails=$((fails + 1)); }
[ "$(sql "select count(*) from 盘点;")" = 0 ] || { echo "FAIL: the count stayed open"; fails=$((fails + 1)); }
# The shifts' cash-ups of a period, a shift with a difference among them.
sql "insert into 交班记录 values ('店长', '2026-11-03T09:00:00', '2026-11-03T18:00:00', 60, 55, -5, '找错了零钱');" >/dev/null
check "report shifts" 0 "$tool" --dir "$folder" report shifts --from 2026-11-01 --to 2026-11-30
says "report shifts" "2026-11-01 至 2026-11-30 共 1 班，其中 1 班现金有差额"
says "report shifts" "找错了零钱"
check "no options" 2 "$tool" --dir "$folder" stocktake
chinese "no options"
[ "$fails" -eq 0 ] && echo "rentora-db stocktake: all checks passed"
exit "$fails"
