#!/usr/bin/env bash
# Every command of rentora-db, given wrongly and rightly, answers in Chinese:
# no English word is left once the option names, file names and placeholders are
# taken out. Each row: the status wanted, a line for standard input, the words.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
mkdir "$folder/backup" "$folder/empty"
printf 'not an Access file\n' >"$folder/old.mdb"

rows=(
  "2||"
  "0||--help"
  "0||-h"
  "2||frobnicate"
  "2||--dir"
  "1||--dir $folder/none demo --films 1"
  "1||--dir $folder demo --films 1"
  "2||--dir $folder init"
  "2||--dir $folder init --admin"
  "2||--dir $folder init --admin 店长 --bogus"
  "1|pw|--dir $folder init --server --admin 店长 --password-stdin"
  "1||--dir $folder init --admin 店长 --password-stdin"
  "1||--dir $folder init --admin 店长 --password-stdin --force"
  "0|pw|--dir $folder init --admin 店长 --password-stdin"
  "1|pw|--dir $folder init --admin 店长 --password-stdin"
  "0||--dir $folder init --help"
  "2||--dir $folder demo"
  "2||--dir $folder demo --films"
  "2||--dir $folder demo --films lots"
  "2||--dir $folder demo --films 3 --all"
  "0||--dir $folder demo --films 3 --members 2"
  "0||--dir $folder demo --films 3 --members 2"
  "0||--dir $folder demo --help"
  "2||--dir $folder passwd"
  "2||--dir $folder passwd 店长 --bogus"
  "1|x|--dir $folder passwd 无人 --password-stdin"
  "1||--dir $folder passwd 店长 --password-stdin"
  "0|pw2|--dir $folder passwd 店长 --password-stdin"
  "2||--dir $folder level"
  "2||--dir $folder level 店长"
  "2||--dir $folder level 店长 老板"
  "2||--dir $folder level 店长 普通管理员 --x"
  "1||--dir $folder level 无人 普通管理员"
  "1||--dir $folder level 店长 普通管理员"
  "0||--dir $folder level 店长 高级管理员"
  "2||--dir $folder report"
  "2||--dir $folder report profits"
  "2||--dir $folder report out --bogus"
  "2||--dir $folder report out --days"
  "2||--dir $folder report takings --from 2026-02-30"
  "2||--dir $folder report takings --from 2026-12-02 --to 2026-12-01"
  "0||--dir $folder report out --to 2026-12-31 --days 0"
  "0||--dir $folder report takings"
  "0||--dir $folder report top --limit 5"
  "0||--dir $folder report stock --max 9"
  "0||--dir $folder report stock --csv $folder/stock.csv"
  "2||--dir $folder reindex --all"
  "0||--dir $folder reindex"
  "2||--dir $folder migrate"
  "2||--dir $folder migrate --to-server --to-file"
  "2||--dir $folder migrate --sideways"
  "1||--dir $folder migrate --to-server"
  "2||--dir $folder import"
  "2||--dir $folder import a.mdb b.mdb"
  "2||--dir $folder import a.mdb --bogus"
  "2||--dir $folder import a.mdb --password-stdin"
  "1||--dir $folder import $folder/none.mdb"
  "1||--dir $folder import $folder/old.mdb"
  "1||--dir $folder import $folder/old.mdb --force"
  "2||--dir $folder check"
  "2||--dir $folder check a.mdb --bogus"
  "1||--dir $folder check $folder/none.mdb"
  "1||--dir $folder check $folder/old.mdb"
  "0||--dir $folder check $folder/cd.mdb"
  "2||--dir $folder backup --bogus"
  "1||--dir $folder backup"
  "1||--dir $folder backup --to $folder/none"
  "2||--dir $folder restore"
  "2||--dir $folder restore $folder/backup --bogus"
  "1||--dir $folder restore $folder/empty --yes"
  "0||--dir $folder restore $folder/backup --yes"
  "1|k |--dir $folder rekey --password-stdin"
  "2||--dir $folder rekey --bogus"
  "0|kk|--dir $folder rekey --password-stdin"
)
for row in "${rows[@]}"; do
  IFS='|' read -r want input words <<<"$row"
  # shellcheck disable=SC2086  # the words are split as a shell splits a command line
  set -- $words
  [ "$*" = "--dir $folder restore $folder/backup --yes" ] && cp "$folder/cd.mdb" "$folder/backup/cd.mdb"
  if [ -n "$input" ]; then
    check "rentora-db $words" "$want" sh -c 'printf "%s\n" "$0" | "$@"' "$input" "$tool" "$@"
  else
    check "rentora-db $words" "$want" "$tool" "$@" </dev/null
  fi
  [ -n "$out" ] || { echo "FAIL: rentora-db $words: said nothing"; fails=$((fails + 1)); }
  chinese "rentora-db $words" "$@"
done
check "a wrong database password" 1 env RENTORA_DB_PASSWORD=zz "$tool" --dir "$folder" demo --films 1
chinese "a wrong database password"
[ "$fails" -eq 0 ] && echo "rentora-db's words: all checks hold"
exit "$fails"
