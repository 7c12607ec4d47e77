#!/usr/bin/env bash
# The folders of src/ stand in layers, each library linking only those below it:
# a header of a folder above, included from below, is a loop the linker never
# sees. Each row: a folder, then the folders it may include besides its own.
set -uo pipefail
src=$1
declare -A may=(
  [base]=""
  [find]="base"
  [data]="base find"
  [shell]="base find data"
  [counter]="base find data shell"
  [labels]="base find data"
  [catalogue]="base find data shell labels"
  [members]="base find data shell"
  [admins]="base find data shell"
  [basicdata]="base find data shell"
  [stocktake]="base find data shell"
  [cashup]="base find data shell"
  [reports]="base find data shell stocktake"
  [import]="base find data shell"
  [autobackup]="base find data shell"
  [slips]="base find data shell counter"
  [printing]="base find data shell counter labels slips"
  [ui]="base find data shell counter catalogue members admins basicdata stocktake cashup reports autobackup labels slips printing"
)
fails=0
for dir in "$src"/*/; do
  area=$(basename "$dir")
  if [ -z "${may[$area]+set}" ]; then
    echo "FAIL: src/$area has no place in the layers of layers.sh"; fails=$((fails + 1)); continue
  fi
  while IFS=: read -r file line; do
    other=${line#*\"}; other=${other%%/*}
    [ "$other" = "$area" ] && continue
    [ -d "$src/$other" ] || continue
    case " ${may[$area]} " in *" $other "*) ;; *)
      echo "FAIL: ${file#"$src"/} includes $other/, which stands above or beside $area/: $line"; fails=$((fails + 1)) ;;
    esac
  done < <(grep -H '^#include "[a-z]*/' "$dir"*.h "$dir"*.cpp 2>/dev/null)
done
[ "$fails" -eq 0 ] && echo "src/: every include points down the layers"
exit "$fails"
