#!/usr/bin/env bash
# Sets up, configures, builds with all cores and runs every test. Fails on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
build=${VQX_BUILD_DIR:-build/ci}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
bash scripts/with-brokers.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
