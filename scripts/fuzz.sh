#!/usr/bin/env bash
# Runs each fuzz target for a bounded time, starting from its committed seed corpus.
# New inputs go to a scratch corpus in the build tree; the committed one is only read.
set -euo pipefail
build=$1 seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
for target in package_fuzz; do
  scratch="$build/fuzz/corpus-$target"
  mkdir -p "$scratch"
  echo "fuzzing $target for ${seconds}s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$scratch" "$root/fuzz/corpus/$target" 2>"$build/fuzz/$target.log" || { tail -50 "$build/fuzz/$target.log"; exit 1; }
  grep -E 'stat::number_of_executed_runs|Done' "$build/fuzz/$target.log" | tail -2
done
