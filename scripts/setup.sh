#!/usr/bin/env bash
# Installs what Rentora needs to build, test and run, on Debian, once.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-svg-dev libqt6svg6
          libsodium-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-wqy-zenhei
          qt6-translations-l10n mdbtools mdbtools-dev libmdb3 libpq-dev postgresql-15 unicode-data
          poppler-utils lintian xvfb x11-utils openbox file dpkg-dev appstream libzint-dev zbar-tools
          openssl)
# The layout check of ./test uses Debian 12's clang-format.
[ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ] && packages+=(clang-format-14)
# The database engine: SQLCipher 4.6, in Debian 13's main suite and in Debian 12's bookworm-backports.
cipher=(libsqlcipher-dev libsqlcipher1 sqlcipher)
cipher_min=4.6

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
recent() {
  local v
  v=$(version "$1")
  installed "$1" && [ -n "$v" ] && dpkg --compare-versions "$v" ge "$cipher_min~"
}

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
engine_ok=1
for p in "${cipher[@]}"; do recent "$p" || engine_ok=0; done
[ ${#missing[@]} -eq 0 ] && [ $engine_ok -eq 1 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# The mirror and key of the machine's own bookworm suite, as "URI KEYRING"
# (the keyring may be empty): backports comes from the same place.
bookworm_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
           key = ""; i = 2
           if ($2 ~ /^\[/) {
             for (; i <= NF; i++) {
               if ($i ~ /signed-by=/) { key = $i; sub(/.*signed-by=/, "", key); sub(/\]$/, "", key) }
               if ($i ~ /\]$/) { i++; break }
             }
           }
           if ($(i + 1) == "bookworm") { print $i, key; exit }
         }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() {
           if (deb && suite && uri != "") print uri, key
           deb = 0; suite = 0; uri = ""; key = ""
         }
         /^[ \t]*$/ { flush(); next }
         /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
         /^URIs:/ { uri = $2 }
         /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
         /^Signed-By:/ { key = $2 }
         END { flush() }' "$f"
  done
}

backports=()
if [ $engine_ok -eq 0 ] && [ "$codename" = bookworm ]; then
  backports=(-t bookworm-backports)
  if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    read -r uri key < <(bookworm_mirror | head -n 1) || true
    if [ -z "${uri:-}" ]; then
      echo "setup：在 /etc/apt 的软件源中找不到 bookworm 的镜像，无法启用 bookworm-backports（需要其中的 SQLCipher ${cipher_min}）" >&2
      exit 1
    fi
    echo "setup：启用 bookworm-backports 软件源（镜像 $uri），以安装 SQLCipher ${cipher_min}" >&2
    {
      echo "Types: deb"
      echo "URIs: $uri"
      echo "Suites: bookworm-backports"
      echo "Components: main"
      [ -n "${key:-}" ] && echo "Signed-By: $key"
    } | "${sudo[@]}" tee /etc/apt/sources.list.d/rentora-bookworm-backports.sources >/dev/null
  fi
fi

[ ${#missing[@]} -gt 0 ] && echo "setup：正在安装 ${missing[*]}" >&2
[ $engine_ok -eq 0 ] && echo "setup：正在安装 ${cipher[*]}（SQLCipher ${cipher_min}）" >&2
"${sudo[@]}" apt-get update -qq
[ ${#missing[@]} -gt 0 ] &&
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
[ $engine_ok -eq 0 ] &&
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${backports[@]}" \
    "${cipher[@]}" >&2
for p in "${cipher[@]}"; do
  if ! recent "$p"; then
    echo "setup：$p 的版本是 $(version "$p")，本程序需要 SQLCipher ${cipher_min} 或更新的版本" >&2
    exit 1
  fi
done
exit 0
