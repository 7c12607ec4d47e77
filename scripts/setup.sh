#!/usr/bin/env bash
# Installs what Rentora needs to build, test and run, on Debian, once.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 libsqlcipher-dev sqlcipher
          libsodium-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-wqy-zenhei
          qt6-translations-l10n mdbtools mdbtools-dev libmdb3 libpq-dev postgresql-15 unicode-data
          poppler-utils lintian xvfb openbox file dpkg-dev appstream)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
