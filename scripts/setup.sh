#!/usr/bin/env bash
# Installs what Rentora needs to build, test and run, on Debian, once.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-svg-dev libqt6svg6
          libsodium-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-wqy-zenhei
          qt6-translations-l10n mdbtools mdbtools-dev libmdb3 libpq-dev postgresql-15 unicode-data
          poppler-utils lintian xvfb x11-utils openbox file dpkg-dev appstream libzint-dev zbar-tools
          git faketime man-db openssl time)
# The layout check of ./test uses Debian 12's clang-format.
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then packages+=(clang-format-14); fi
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
if [ ${#missing[@]} -eq 0 ] && [ $engine_ok -eq 1 ]; then exit 0; fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

backports=()
if [ $engine_ok -eq 0 ] && [ "$codename" = bookworm ]; then
  backports=(-t bookworm-backports)
  if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    read -r uri key < <("$(dirname "$0")/bookworm-mirror") || true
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
      if [ -n "${key:-}" ]; then echo "Signed-By: $key"; fi
    } | "${sudo[@]}" tee /etc/apt/sources.list.d/rentora-bookworm-backports.sources >/dev/null
  fi
fi

if [ ${#missing[@]} -gt 0 ]; then echo "setup：正在安装 ${missing[*]}" >&2; fi
if [ $engine_ok -eq 0 ]; then echo "setup：正在安装 ${cipher[*]}（SQLCipher ${cipher_min}）" >&2; fi
"${sudo[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
if [ $engine_ok -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${backports[@]}" \
    "${cipher[@]}" >&2
fi
for p in "${cipher[@]}"; do
  if ! recent "$p"; then
    echo "setup：$p 的版本是 $(version "$p")，本程序需要 SQLCipher ${cipher_min} 或更新的版本" >&2
    exit 1
  fi
done
exit 0
