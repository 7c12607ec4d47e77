#!/usr/bin/env bash
# rentora-db against the throwaway server: init --server, and migrate both ways,
# each refusing a target that holds data unless forced.
set -uo pipefail
tool=$1
host=$RENTORA_TEST_PGHOST
folder=$(mktemp -d)
db="tool_$$"
trap 'rm -rf "$folder"; psql -h "$host" -U rentora -d postgres -qc "drop database if exists $db" >/dev/null 2>&1' EXIT
unset RENTORA_DB_PASSWORD RENTORA_SERVER_PASSWORD
. "$(dirname "$0")/../app/checks.sh"
on_server() { psql -h "$host" -U rentora -d "$db" -tAc "$1"; }
in_file() { printf "PRAGMA key='jq';\n%s\n" "$1" | sqlcipher "$folder/cd.mdb" 2>/dev/null | tail -n 1; }

check "no [server] section" 1 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --server --admin 店长 --password-stdin"
chinese "no [server] section"
says "no [server] section" "没有 [server] 一节"
psql -h "$host" -U rentora -d postgres -qc "create database $db" >/dev/null
printf '[server]\nhost=%s\nuser=rentora\ndbname=%s\n' "$host" "$db" >"$folder/rentora.ini"
check "init --server" 0 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --server --admin 店长 --password-stdin"
chinese "init --server"
[ "$(on_server 'select 名字 || 级别 from 管理员')" = "店长高级管理员" ] || { echo "FAIL: no administrator on the server"; fails=$((fails + 1)); }
check "a second init --server" 1 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --server --admin 店长 --password-stdin"
chinese "a second init --server"
says "a second init --server" "已经有本程序的数据表"

# A counter user made with the tables: its password stored hashed, its rights a counter's.
counter="till_$$"
printf '[server]\nhost=%s\nuser=rentora\ndbname=%s_c\n' "$host" "$db" >"$folder/rentora.ini"
psql -h "$host" -U rentora -d postgres -qc "create database ${db}_c" >/dev/null
trap 'rm -rf "$folder"; psql -h "$host" -U rentora -d postgres -qc "drop database if exists $db" -qc "drop database if exists ${db}_c" >/dev/null 2>&1' EXIT
check "init --server --counter-user" 0 sh -c "printf 'pw\nTillSecret9\n' | '$tool' --dir '$folder' init --server --admin 店长 --counter-user $counter --password-stdin"
chinese "init --server --counter-user" "user=$counter" "$counter"
says "init --server --counter-user" "user=$counter"
as_counter() { psql -h "$host" -U "$counter" -d "${db}_c" -tAc "$1" 2>&1; }
[ "$(psql -h "$host" -U rentora -d postgres -tAc "select rolpassword like 'SCRAM-SHA-256\$%' from pg_authid where rolname = '$counter'")" = t ] || { echo "FAIL: the counter's password is not stored hashed"; fails=$((fails + 1)); }
said=$(as_counter "insert into 交易记录 (交易类型) values ('销售')")
case "$said" in *ERROR*) echo "FAIL: the counter cannot add a journal line: $said"; fails=$((fails + 1)) ;; esac
for sql in "update 交易记录 set 金额 = 1" "delete from 交易记录" "alter table 客户 add column x text"; do
  said=$(as_counter "$sql")
  case "$said" in *"permission denied"* | *"must be owner"*) ;; *) echo "FAIL: the counter may: $sql: $said"; fails=$((fails + 1)) ;; esac
done
check "--print-sql" 0 "$tool" --dir "$folder" init --server --counter-user "$counter" --print-sql
printf '%s\n' "$out" | psql -h "$host" -U rentora -d "${db}_c" -q -v ON_ERROR_STOP=1 >/dev/null 2>&1 || { echo "FAIL: the printed SQL does not run"; fails=$((fails + 1)); }
check "a counter name that is no name" 2 "$tool" --dir "$folder" init --server --admin 店长 --counter-user "x; drop table 客户"
chinese "a counter name that is no name"
printf '[server]\nhost=%s\nuser=rentora\ndbname=%s\n' "$host" "$db" >"$folder/rentora.ini"

check "init of the file" 0 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --admin 老板 --password-stdin"
chinese "init of the file"
check "demo in the file" 0 "$tool" --dir "$folder" demo --films 30 --members 5
chinese "demo in the file"
check "migrate to a server holding data" 1 "$tool" --dir "$folder" migrate --to-server
chinese "migrate to a server holding data"
says "migrate to a server holding data" "已经有数据；要替换它，请加 --force"
check "migrate --to-server --force" 0 "$tool" --dir "$folder" migrate --to-server --force
chinese "migrate --to-server --force"
# Piped, the progress is one whole line per table, never run together by carriage returns.
says "migrate --to-server --force" $'rentora-db: 影片资料：30 行\nrentora-db: 演员：90 行\n'
case "$out" in *$'\r'*) echo "FAIL: migrate's progress holds a carriage return: $out"; fails=$((fails + 1)) ;; esac
[ "$(on_server 'select count(*) from 影片资料')" = 30 ] || { echo "FAIL: films not on the server"; fails=$((fails + 1)); }
[ "$(on_server 'select count(*) from 演员')" = 90 ] || { echo "FAIL: actors not on the server"; fails=$((fails + 1)); }
[ "$(on_server 'select 名字 from 管理员')" = "老板" ] || { echo "FAIL: the server kept its old administrator"; fails=$((fails + 1)); }
first_file=$(in_file 'select 影片名称 from 影片资料 order by rowid limit 1;')
[ "$(on_server 'select 影片名称 from 影片资料 order by rowid limit 1')" = "$first_file" ] || { echo "FAIL: row order lost"; fails=$((fails + 1)); }

on_server "update 影片资料 set 总数 = 77 where 影片编号 = 'F0000001'" >/dev/null
check "migrate to an existing file" 1 "$tool" --dir "$folder" migrate --to-file
chinese "migrate to an existing file"
says "migrate to an existing file" "已经存在；要替换它，请加 --force"
# What killed runs left behind goes; a living run's folder and a planted link stay.
sh -c 'exit 0' & dead=$!; wait "$dead"
mkdir "$folder/.rentora-migrate-$dead" && echo copy > "$folder/.rentora-migrate-$dead/cd.mdb"
mkdir "$folder/.rentora-migrate-$$"
mkdir "$folder/elsewhere" && echo keep > "$folder/elsewhere/keep"
ln -s "$folder/elsewhere" "$folder/.rentora-migrate-999999999"
check "migrate --to-file --force" 0 "$tool" --dir "$folder" migrate --to-file --force
chinese "migrate --to-file --force"
[ -e "$folder/.rentora-migrate-$dead" ] && { echo "FAIL: a dead run's folder is left"; fails=$((fails + 1)); }
[ -d "$folder/.rentora-migrate-$$" ] || { echo "FAIL: a living run's folder was removed"; fails=$((fails + 1)); }
[ -f "$folder/elsewhere/keep" ] || { echo "FAIL: a link was followed"; fails=$((fails + 1)); }
rm -rf "$folder/.rentora-migrate-$$" "$folder/.rentora-migrate-999999999" "$folder/elsewhere"
[ "$(in_file "select 总数 from 影片资料 where 影片编号 = 'F0000001';")" = 77 ] || { echo "FAIL: the file lacks the server's change"; fails=$((fails + 1)); }
[ "$(in_file 'select count(*) from 客户;')" = 5 ] || { echo "FAIL: members not in the file"; fails=$((fails + 1)); }
ls "$folder" | grep -q '^\.rentora-migrate' && { echo "FAIL: a work folder was left behind"; fails=$((fails + 1)); }
check "migrate without a direction" 2 "$tool" --dir "$folder" migrate
chinese "migrate without a direction"
[ "$fails" = 0 ] && echo "rentora-db server commands: all checks passed"
exit "$fails"
