#!/usr/bin/env bash
# rentora-db labels and cards: Code 128 labels in a PDF that zbarimg reads
# back code by code and pdftotext name by name, on the sheet or the roll that
# rentora.ini names; nothing is written for a number that is no film.
set -uo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unset RENTORA_DB_PASSWORD
. "$(dirname "$0")/checks.sh"
sql() { printf "PRAGMA key='jq';\n%s\n" "$1" | sqlcipher "$folder/cd.mdb" >/dev/null 2>&1; }
codes() {  # the codes of every page of a PDF, sorted, one a line
  rm -f "$folder"/page-*.png
  pdftoppm -r 300 -gray -png "$1" "$folder/page"
  zbarimg -q --raw "$folder"/page-*.png 2>/dev/null | sort
}
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

check "init" 0 sh -c "printf 'pw\n' | '$tool' --dir '$folder' init --admin 店长 --password-stdin"
check "demo" 0 "$tool" --dir "$folder" demo --films 25 --members 2
sql "update 影片资料 set 影片名称 = '卧虎藏龙' where 影片编号 = 'F0000003';
insert into 影片资料 (影片编号, 影片名称) values ('光盘一', '中文编号');
insert into 影片资料 (影片编号, 影片名称) values ('', '无编号片'), (null, '空编号片');
insert into 客户 (客户号, 客户姓名) values ('M-77', '欧阳娜娜');"

check "labels of two films" 0 "$tool" --dir "$folder" labels F0000003 f0000001 --pdf "$folder/two.pdf"
says "labels of two films" "2 张影片标签（1 页）已保存到"
[ "$(codes "$folder/two.pdf" | tr '\n' ' ')" = "F0000001 F0000003 " ] ||
  { echo "FAIL: the two labels read back as: $(codes "$folder/two.pdf" | tr '\n' ' ')"; fails=$((fails + 1)); }
pdftotext "$folder/two.pdf" - | grep -q 卧虎藏龙 || { echo "FAIL: no film name on the labels"; fails=$((fails + 1)); }

# Every film: 25 codes on two sheets of 3 × 8; the number no barcode carries
# and the films of no number are told and left out, and the sheet is a success.
check "labels of every film" 0 "$tool" --dir "$folder" labels --all --pdf "$folder/all.pdf"
says "labels of every film" "25 张影片标签（2 页）已保存到"
says "labels of every film" "光盘一 无法印成条码"
says "labels of every film" "2 个影片没有影片编号，已略过：无编号片、空编号片"
[ "$(pages "$folder/all.pdf")" = 2 ] || { echo "FAIL: every film on $(pages "$folder/all.pdf") pages"; fails=$((fails + 1)); }
[ "$(codes "$folder/all.pdf" | wc -l)" = 25 ] || { echo "FAIL: $(codes "$folder/all.pdf" | wc -l) codes read back of 25"; fails=$((fails + 1)); }
[ "$(codes "$folder/all.pdf" | head -n 1)" = F0000001 ] || { echo "FAIL: the first code"; fails=$((fails + 1)); }
for n in 0000001 0000025; do
  pdftotext "$folder/all.pdf" - | grep -q "影片$n" || { echo "FAIL: 影片$n is not on the sheet"; fails=$((fails + 1)); }
done

# A number that is no film writes nothing; an existing file is kept without --force.
check "a film that is none" 1 "$tool" --dir "$folder" labels F0000001 X9 --pdf "$folder/none.pdf"
says "a film that is none" "没有影片编号为 X9 的影片"
[ -e "$folder/none.pdf" ] && { echo "FAIL: a refused command wrote a file"; fails=$((fails + 1)); }
before=$(sha256sum < "$folder/two.pdf")
check "an existing file" 1 "$tool" --dir "$folder" labels F0000002 --pdf "$folder/two.pdf"
says "an existing file" "已经存在；要替换它，请加上 --force"
[ "$(sha256sum < "$folder/two.pdf")" = "$before" ] || { echo "FAIL: the file was replaced without --force"; fails=$((fails + 1)); }
check "--force" 0 "$tool" --dir "$folder" labels F0000002 --pdf "$folder/two.pdf" --force
[ "$(codes "$folder/two.pdf")" = F0000002 ] || { echo "FAIL: --force did not replace the file"; fails=$((fails + 1)); }
[ "$(stat -c %a "$folder/two.pdf")" = 600 ] || { echo "FAIL: the labels are readable by others"; fails=$((fails + 1)); }
check "no film given" 2 "$tool" --dir "$folder" labels --pdf "$folder/x.pdf"
check "no file given" 2 "$tool" --dir "$folder" labels --all
check "an unknown option" 2 "$tool" --dir "$folder" labels --all --pdf "$folder/x.pdf" --big

# Member cards on a label printer's roll: one card a page, 50 × 30 mm.
printf '[labels]\npaper=roll\nwidth=50\nheight=30\n' >> "$folder/rentora.ini"
check "every member's card" 0 "$tool" --dir "$folder" cards --all --pdf "$folder/cards.pdf"
says "every member's card" "3 张会员标签（3 页）已保存到"
pdfinfo "$folder/cards.pdf" | grep -q 'Page size: *142 x 85 pts' || { echo "FAIL: the cards' page: $(pdfinfo "$folder/cards.pdf" | grep 'Page size')"; fails=$((fails + 1)); }
[ "$(codes "$folder/cards.pdf" | tr '\n' ' ')" = "1 2 M-77 " ] ||
  { echo "FAIL: the cards read back as: $(codes "$folder/cards.pdf" | tr '\n' ' ')"; fails=$((fails + 1)); }
for name in 欧阳娜娜 会员000001; do
  pdftotext "$folder/cards.pdf" - | grep -q "$name" || { echo "FAIL: $name is not on a card"; fails=$((fails + 1)); }
done
check "a card of one member" 0 "$tool" --dir "$folder" cards m-77 --pdf "$folder/one.pdf"
[ "$(codes "$folder/one.pdf")" = M-77 ] || { echo "FAIL: the card of M-77"; fails=$((fails + 1)); }

printf '[labels]\npaper=A3\n' >> "$folder/rentora.ini"
check "a paper that is none" 1 "$tool" --dir "$folder" cards --all --pdf "$folder/bad.pdf"
says "a paper that is none" "paper=A3 不是 A4 或 roll"
# --force replaces a regular file only, never a device.
for device in /dev/null /dev/full; do
  check "labels onto $device" 1 "$tool" --dir "$folder" labels F0000003 --pdf "$device" --force
  says "labels onto $device" "$device 是设备，不是普通的文件，没有写入它"
done
[ -c /dev/null ] || { echo "FAIL: /dev/null is no longer a device"; fails=$((fails + 1)); }
[ "$fails" -eq 0 ] && echo "rentora-db labels and cards: all checks hold"
exit "$fails"
