#!/usr/bin/env bash
# Builds the kelbo of another commit, for the benchmarks to measure the
# program against (KELBO_BASELINE_BINARY): the commit is checked out into a
# temporary git worktree, built there as the Makefile builds (RelWithDebInfo,
# the program alone), and only the binary is kept. The caller's tree is not
# touched, and the worktree is removed afterwards.
#
#   scripts/baseline-kelbo.sh [COMMIT [OUT]]   COMMIT e7badd5, OUT build-baseline
#
# Leaves OUT/kelbo and OUT/commit (the commit's full hash); a binary already
# built from the same commit is kept as it is.
set -eu

commit=${1:-e7badd5}
top=$(git rev-parse --show-toplevel)
out=${2:-$top/build-baseline}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build_type=${BUILD_TYPE:-RelWithDebInfo}

hash=$(git -C "$top" rev-parse --verify --quiet "$commit^{commit}") || {
  echo "baseline-kelbo: $commit is no commit of this repository" >&2
  exit 2
}
if [ -x "$out/kelbo" ] && [ "$(cat "$out/commit" 2>/dev/null)" = "$hash" ]; then
  echo "baseline-kelbo: $out/kelbo is the kelbo of $hash"
  exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-baseline-XXXXXX")
cleanup() {
  git -C "$top" worktree remove --force "$tmp/src" >/dev/null 2>&1 || true
  git -C "$top" worktree prune >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

git -C "$top" worktree add --detach --quiet "$tmp/src" "$hash"
cmake -S "$tmp/src" -B "$tmp/build" -DCMAKE_BUILD_TYPE="$build_type" -DKELBO_TESTS=OFF >/dev/null
cmake --build "$tmp/build" -j "$jobs" --target kelbo >/dev/null

mkdir -p "$out"
# Written beside, then renamed: a build that fails leaves no half binary.
cp "$tmp/build/kelbo" "$out/.kelbo.tmp"
mv -f "$out/.kelbo.tmp" "$out/kelbo"
echo "$hash" >"$out/commit"
echo "baseline-kelbo: $out/kelbo is the kelbo of $hash"
