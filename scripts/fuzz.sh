#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz with clang and runs each for SECONDS
# (default 60). Exits non-zero when a target finds a crash; the input that
# made it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}

# clang first: which fuzzer runtime fits depends on the clang that is there.
./scripts/ensure-deps.sh clang
./scripts/ensure-deps.sh fuzzer
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELBO_FUZZ=ON -DKELBO_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_decoder fuzz_editfield >/dev/null

mkdir -p build-fuzz/artifacts
status=0
for target in fuzz_decoder fuzz_editfield; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target for ${secs}s"
  if ! build-fuzz/fuzz/$target -max_total_time="$secs" -print_final_stats=1 \
      -dict=fuzz/keys.dict -artifact_prefix=build-fuzz/artifacts/$target- \
      "$corpus" 2>build-fuzz/$target.log; then
    status=1
    echo "$target: crash, see build-fuzz/$target.log"
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' build-fuzz/$target.log || true
done
exit $status
