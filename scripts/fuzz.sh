#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang into build-fuzz/ and runs
# each for a bounded time (default 60 s each):
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Installs clang and its fuzzer runtime when missing. Every target starts
# from its committed seeds in fuzz/corpus/<target>/ (read only); what it
# learns goes to build-fuzz/corpus/<target>/ and a failing input to
# build-fuzz/findings/<target>/. Exits non-zero when a target fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${QB_FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_reply fuzz_storefile fuzz_recording)
build=${QB_FUZZ_BUILD_DIR:-$root/build-fuzz}

# clang, and libclang-rt-14-dev for the fuzzer and sanitizer runtimes.
bash "$root/scripts/install-deps.sh" clang libclang-rt-14-dev cmake ninja-build

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

declare -A max_len=([fuzz_reply]=64 [fuzz_storefile]=160 [fuzz_recording]=4096)
status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  log="$build/$t.log"
  echo "fuzz.sh: $t for ${seconds} s"
  if "$build/$t" -max_total_time="$seconds" -max_len="${max_len[$t]:-256}" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" \
      >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 40 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  took=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  echo "fuzz.sh: $t $result: ${runs:-?} executions in ${took:-?} s, ${cov:-cov: ?}," \
    "corpus $(find "$work" -type f | wc -l) inputs (log: $log)"
done
exit "$status"
