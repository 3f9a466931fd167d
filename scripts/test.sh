#!/usr/bin/env bash
# Sets up, then builds and runs every test twice (three times for the threaded
# libraries) and the fuzz targets once; fails on any failure:
#  1. the normal build (gcc) with every test;
#  2. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
#     its own, with every library's tests again: any sanitizer report aborts its test;
#  3. every fuzz target of that build for a few seconds on a copy of its seed corpus;
#  4. a clang build with ThreadSanitizer of the libraries listed at the top of that
#     step (every library that runs threads), with their tests: any report fails
#     its test;
#  5. the board's arm64 build (scripts/build-arm64.sh) and its package, with the
#     tests of the libraries listed at the top of that step under qemu-user, the
#     package's install test among them.
# Every build is a unity build (a few sources compiled as one), links with lld, keeps
# line tables only as debug information (all that a backtrace or a sanitizer report
# prints) and leaves out the benchmarks, which no pass runs; the sanitizer builds link
# the libraries as shared libraries. Four times as many tests as cores run at once in
# the normal pass, twice as many in the sanitizer passes. Each
# step's time is printed as it ends and again at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=$(nproc)
started=$SECONDS
timings=()

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

summary() {
  echo "test.sh: time per step"
  local line
  for line in "${timings[@]}"; do echo "  $line"; done
  echo "  $(printf '%-24s' total) $(duration $((SECONDS - started)))"
}
trap summary EXIT

# step <name> <command...>: runs the command and keeps its time for the summary.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local took=$((SECONDS - start))
  if [ "$status" -ne 0 ]; then
    timings+=("$(printf '%-24s' "$name") $(duration "$took") FAILED")
    echo "== $name FAILED after $(duration "$took")"
    exit "$status"
  fi
  timings+=("$(printf '%-24s' "$name") $(duration "$took")")
  echo "== $name took $(duration "$took")"
}

fast_build=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DVQX_BENCH=OFF
            -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
# Line tables are all the debug information a failure's backtrace needs.
gcc_build=("${fast_build[@]}" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
           -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# The sanitizers' checks make every optimisation pass dearer: at -O1, which their
# reports and their speed are made for, the sanitizer builds take a fifth less time.
sanitizer_build=("${fast_build[@]}" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
                 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG")
# Most tests wait on peers, brokers, child programs and time-outs far more than they
# compute: with twice as many tests as cores the normal pass kept two cores only about
# a third busy, and four times as many cut its time by a fifth at no more CPU time. The
# sanitizer passes compute several times more per test and keep twice as many.
gcc_test_jobs=$((jobs * 4))
test_jobs=$((jobs * 2))

step set-up bash scripts/setup.sh

# 1. The normal build.
build=${VQX_BUILD_DIR:-build/ci}
step "build (gcc)" eval 'cmake -S . -B "$build" "${gcc_build[@]}" && cmake --build "$build" -j "$jobs"'
step "tests (gcc)" bash scripts/with-brokers.sh ctest --test-dir "$build" --output-on-failure -j "$gcc_test_jobs" --timeout 300

# 2. AddressSanitizer and UndefinedBehaviorSanitizer over every library's tests (the
# package's tests read the normal build's package and are not built here).
sanitized=${VQX_SANITIZE_BUILD_DIR:-build/ci-asan}
step "build (asan)" eval 'CC=clang CXX=clang++ cmake -S . -B "$sanitized" "${sanitizer_build[@]}" -DVQX_FUZZ=ON &&
                         cmake --build "$sanitized" -j "$jobs"'
# Threads ended by cancellation upset ASan's own teardown on its alternate signal stack.
export ASAN_OPTIONS=use_sigaltstack=0:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "tests (asan)" bash scripts/with-brokers.sh ctest --test-dir "$sanitized" \
  --output-on-failure -j "$test_jobs" --timeout 900

# 3. The fuzz targets of that build.
step fuzz bash scripts/fuzz.sh "$sanitized"
unset ASAN_OPTIONS UBSAN_OPTIONS

# 4. ThreadSanitizer over every library that runs threads (job/ runs none).
threaded=(common params process dcs settings plc machine cycle uxwire hmi app)
tsan=${VQX_TSAN_BUILD_DIR:-build/ci-tsan}
targets=()
for folder in "${threaded[@]}"; do targets+=("$folder/all"); done
labels=$(printf 'vqx_%s|' "${threaded[@]}" | sed 's/vqx_uxwire/uxwire/; s/|$//')
step "build (tsan)" eval 'CC=clang CXX=clang++ cmake -S . -B "$tsan" "${sanitizer_build[@]}" -DVQX_TSAN=ON &&
                         cmake --build "$tsan" -j "$jobs" --target "${targets[@]}"'
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
step "tests (tsan)" bash scripts/with-brokers.sh ctest --test-dir "$tsan" -L "^($labels)\$" \
  --output-on-failure -j "$test_jobs" --timeout 900
unset TSAN_OPTIONS

# 5. The board's build, cross-built and packed, and the tests of the libraries below
# under qemu-user. The application's and the pages' tests, which take turns on the
# program and its fixed ports, and the cycle's, the slowest library there (two
# fifths of the emulated test time), run only in the passes above here: the whole
# emulated suite is the README's command.
emulated=(common params job process dcs plc machine settings uxwire package)
board=${VQX_ARM64_BUILD_DIR:-build/arm64}
targets=(Velquo)
for folder in "${emulated[@]}"; do targets+=("$folder/all"); done
labels=$(printf 'vqx_%s|' "${emulated[@]}" | sed 's/vqx_uxwire/uxwire/; s/|$//')
step "build (arm64)" bash scripts/build-arm64.sh "$board" "${targets[@]}"
# The emulator (qemu-user 7.2) makes a child of posix_spawn with fork, and now and
# then that child hangs inside the emulator before it reaches the new program, while
# other threads of the test start and end threads: the setup store's "/usr/bin/sync"
# and a broker client that retries do just that. A guest that only runs popen while
# two threads start and join threads hangs the same way, with none of our code in it.
# The test then waits for its child forever; a test that runs out of time is killed
# with that child and run once more. The slowest tests here take about half a minute
# on two cores, and the same tests run without the emulator, and with no second
# chance, in the passes above.
step "tests (arm64)" bash scripts/with-brokers.sh ctest --test-dir "$board" -L "^($labels)\$" \
  --output-on-failure -j "$gcc_test_jobs" --timeout 300 --repeat after-timeout:2
