#!/usr/bin/env bash
# The folders of src/ stand in layers, each library linking only those below it:
# a header of a folder above, included from below, is a loop the linker never
# sees. Each row: a folder, then the folders it may include besides its own.
# The two engines stand side by side under the store, and neither includes the
# other; only they include their engine's own header. Nothing above the store
# includes an engine's header: the logic reaches what only a file can do
# through the seam (data/fileonly.h) or the store.
set -uo pipefail
src=$1
logic="base find data store"
declare -A may=(
  [base]=""
  [find]="base"
  [data]="base find"
  [engine/file]="base find data"
  [engine/server]="base find data"
  [store]="base find data engine/file engine/server"
  [shell]="$logic"
  [counter]="$logic shell"
  [labels]="$logic"
  [catalogue]="$logic shell labels"
  [members]="$logic shell"
  [admins]="$logic shell"
  [basicdata]="$logic shell"
  [stocktake]="$logic shell"
  [cashup]="$logic shell"
  [reports]="$logic shell stocktake"
  [import]="$logic shell"
  [autobackup]="$logic shell"
  [slips]="$logic shell counter"
  [printing]="$logic shell counter labels slips"
  [ui]="$logic shell counter catalogue members admins basicdata stocktake cashup reports autobackup labels slips printing"
)
fails=0
while IFS= read -r dir; do
  area=${dir#"$src"/}
  if [ -z "${may[$area]+set}" ]; then
    echo "FAIL: src/$area has no place in the layers of layers.sh"; fails=$((fails + 1)); continue
  fi
  while IFS=: read -r file line; do
    other=${line#*\"}; other=${other%/*}
    [ "$other" = "$area" ] && continue
    [ -d "$src/$other" ] || continue
    case " ${may[$area]} " in *" $other "*) ;; *)
      why="which stands above or beside $area/"
      case "$area:$other" in engine/*) ;; *:engine/*) why="an engine's folder, which only src/store/ includes" ;; esac
      echo "FAIL: ${file#"$src"/} includes $other/, $why: $line"; fails=$((fails + 1)) ;;
    esac
  done < <(grep -H '^#include "[a-z/]*/' "$dir"/*.h "$dir"/*.cpp 2>/dev/null)
done < <(find "$src" -mindepth 1 -type d -exec sh -c 'ls "$1"/*.h "$1"/*.cpp >/dev/null 2>&1' _ {} \; -print | sort)
while IFS=: read -r file line; do
  case "$file" in "$src"/engine/*) continue ;; esac
  echo "FAIL: ${file#"$src"/} includes an engine's own header outside src/engine/: $line"; fails=$((fails + 1))
done < <(grep -rHE '^#include <(sqlcipher/)?(sqlite3|libpq-fe)\.h>' "$src" --include='*.h' --include='*.cpp')
[ "$fails" -eq 0 ] && echo "src/: every include points down the layers, and only the engines include theirs"
exit "$fails"
