#!/usr/bin/env bash
# Sets up, then builds and runs every test twice and the fuzz targets once; fails on
# any failure:
#  1. the normal build (gcc) with every test;
#  2. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
#     its own, with the tests of the libraries that parse outside input again (the
#     whole suite twice would take a 2-core machine past 30 minutes): any sanitizer
#     report aborts its test;
#  3. every fuzz target of that build for a few seconds on a copy of its seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
jobs=$(nproc)

build=${VQX_BUILD_DIR:-build/ci}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
bash scripts/with-brokers.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

sanitized=${VQX_SANITIZE_BUILD_DIR:-build/ci-asan}
CC=clang CXX=clang++ cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQX_FUZZ=ON
# Libraries that read files, packets, messages or requests from outside: the
# foundation, both setup stores, DCS, process data, settings and backups, the panel
# messages and the panel bridge.
parsers=(common params dcs process settings uxwire hmi)
targets=(fuzz/all)
for folder in "${parsers[@]}"; do targets+=("$folder/all"); done
cmake --build "$sanitized" -j "$jobs" --target "${targets[@]}"
labels=$(printf 'vqx_%s|' "${parsers[@]}" | sed 's/vqx_uxwire/uxwire/; s/|$//')
# Threads ended by cancellation upset ASan's own teardown on its alternate signal stack.
export ASAN_OPTIONS=use_sigaltstack=0:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash scripts/with-brokers.sh ctest --test-dir "$sanitized" -L "^($labels)\$" --output-on-failure -j "$jobs" --timeout 900
unset ASAN_OPTIONS UBSAN_OPTIONS

bash scripts/fuzz.sh "$sanitized"
