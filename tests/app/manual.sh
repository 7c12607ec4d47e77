#!/usr/bin/env bash
# rentora-db(1) and rentora-db --help name the same commands with the same
# options and words; --version and the changelog's newest entry name the
# project's version.
set -uo pipefail
tool=$1
page=$2
changelog=$3
version=$4
. "$(dirname "$0")/checks.sh"

# The words of a synopsis that must agree: options, sub-commands and placeholders
# (the Chinese words and examples such as F001 are the usage's own), one a line.
words() {
  tr ' []|.' '\n\n\n\n\n' | LC_ALL=C grep -E '^(--[a-z-]+|[a-z]+|[A-Z]{3,})$' | sort -u
}
# The page's text with roff's font changes and escapes taken out.
plain() { sed -e 's/\\f[BIPR]//g' -e 's/\\-/-/g' -e 's/\\(mu/x/g' "$page"; }

help=$("$tool" --help)
mapfile -t names < <(LC_ALL=C grep -oE '^  [a-z]+( |$)' <<<"$help" | tr -d ' ')
mapfile -t listed < <(plain | awk '/^\.SH COMMANDS/ { on = 1; next } /^\.SH/ { on = 0 } on && prev == ".TP" { print $2 } { prev = $0 }')
[ "${#names[@]}" -gt 10 ] || { echo "FAIL: --help lists only ${#names[@]} commands"; fails=$((fails + 1)); }
for n in "${names[@]}"; do
  line=$(LC_ALL=C grep -E "^  $n( |$)" <<<"$help" | head -n 1)
  entry=$(plain | awk -v n="$n" '/^\.SH COMMANDS/ { on = 1 } on && prev == ".TP" && $2 == n { print; exit } { prev = $0 }')
  if [ -z "$entry" ]; then
    echo "FAIL: the manual page has no entry for $n"
    fails=$((fails + 1))
    continue
  fi
  missing=$(comm -23 <(words <<<"$line") <(words <<<"${entry#.B }"))
  extra=$(comm -13 <(words <<<"$line") <(words <<<"${entry#.B }"))
  if [ -n "$missing$extra" ]; then
    echo "FAIL: $n: the manual page lacks [$(echo $missing)] and has [$(echo $extra)] beyond --help"
    fails=$((fails + 1))
  fi
done
for n in "${listed[@]}"; do
  printf '%s\n' "${names[@]}" | grep -qx "$n" || { echo "FAIL: the manual page has $n, --help has not"; fails=$((fails + 1)); }
done
for o in --dir --help --version; do
  plain | awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 } on' | grep -q -- "$o" ||
    { echo "FAIL: the manual page's options lack $o"; fails=$((fails + 1)); }
  grep -q -- "$o" <<<"$help" || { echo "FAIL: --help lacks $o"; fails=$((fails + 1)); }
done

check "--version" 0 "$tool" --version
[ "$out" = "rentora-db $version" ] || { echo "FAIL: --version said '$out', not 'rentora-db $version'"; fails=$((fails + 1)); }
newest=$(head -n 1 "$changelog")
[ "$newest" = "rentora ($version) stable; urgency=medium" ] ||
  { echo "FAIL: the changelog's newest entry is '$newest', not version $version"; fails=$((fails + 1)); }
[ "$fails" -eq 0 ] && echo "rentora-db(1), --help, --version and the changelog: all checks hold"
exit "$fails"
