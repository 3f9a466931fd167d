#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DVQX_FUZZ=ON for a few seconds on a
# copy of its seed corpus (fuzz/corpus/<target>/), each in a scratch folder of its
# own. Fails when a target crashes, leaks, hangs or reports; the input that did it
# is kept in <build>/fuzz/artifacts/<target>/.
#   bash scripts/fuzz.sh [build folder] [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/ci-asan}" && pwd)
seconds=${2:-${VQX_FUZZ_SECONDS:-5}}

targets=()
for src in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  exe="$build/fuzz/$name"
  if [ ! -x "$exe" ]; then
    echo "fuzz: $exe is missing (configure with -DVQX_FUZZ=ON and build)" >&2
    exit 1
  fi
  targets+=("$name")
done

scratch=$(mktemp -d /tmp/vqx-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failed=()
for name in "${targets[@]}"; do
  topic=${name%_fuzz}
  work="$scratch/$topic"
  artifacts="$build/fuzz/artifacts/$topic"
  mkdir -p "$work/corpus" "$work/tmp" "$artifacts"
  cp -r "$root/fuzz/corpus/$topic/." "$work/corpus/"
  # Paths are absolute: targets that work on files move into scratch folders of their own.
  # The run cap keeps a fast target from spending the whole time on a small corpus;
  # the timeout and memory limit turn a hang or a runaway allocation into a failure.
  if (cd "$work" && TMPDIR="$work/tmp" "$build/fuzz/$name" -max_total_time="$seconds" -runs=500000 \
        -timeout=20 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
        -artifact_prefix="$artifacts/" "$work/corpus" >"$work/log" 2>&1); then
    echo "fuzz: $name passed ($(grep -o 'Done [0-9]* runs' "$work/log" || echo 'ran'))"
  else
    echo "fuzz: $name FAILED; input kept in $artifacts/"
    tail -n 60 "$work/log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets passed"
