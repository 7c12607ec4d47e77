#!/usr/bin/env bash
# Renders the screens offscreen into docs/screenshots/ for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target rentora-shots
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen build/release/rentora-shots docs/screenshots 2>&1 | grep -v propagateSizeHints
