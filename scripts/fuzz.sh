#!/usr/bin/env bash
# Runs each fuzz target for a bounded time, starting from its committed seed corpus.
# New inputs go to a scratch corpus in the build tree; the committed one is only read.
#   scripts/fuzz.sh BUILD_TREE SECONDS [TARGET...]     each named target (default: all) that long
#   scripts/fuzz.sh BUILD_TREE --share SECONDS          all targets, sharing that time equally
# A single allocation over 64 MB or a process over 2 GB is a failure: inputs are at most
# 4 KB (libFuzzer's default), and no reading of them may ask for that much.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
share=false
[ "$1" = --share ] && { share=true; shift; }
seconds=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
# target:seed corpus (the round trips start from their reader's seeds)
all=(package_fuzz:package_fuzz package_round_trip_fuzz:package_fuzz backup_fuzz:backup_fuzz
     backup_round_trip_fuzz:backup_fuzz manifest_fuzz:manifest_fuzz)
$share && seconds=$((seconds / ${#all[@]}))
for entry in "${all[@]}"; do
  target=${entry%%:*} seeds=${entry#*:}
  if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
  scratch="$build/fuzz/corpus-$target"
  mkdir -p "$scratch"
  dict=()
  [ -f "$root/fuzz/${target%_fuzz}.dict" ] && dict=(-dict="$root/fuzz/${target%_fuzz}.dict")
  echo "fuzzing $target for ${seconds}s"
  # A crashing input is saved beside the log, as crash-<hash> (or leak-, oom-, timeout-).
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/" "${dict[@]}" "$scratch" "$root/fuzz/corpus/$seeds" \
    2>"$build/fuzz/$target.log" ||
    { tail -50 "$build/fuzz/$target.log"; exit 1; }
  grep -E '^#[0-9]+.*(DONE|cov:)' "$build/fuzz/$target.log" | tail -1
  grep -E 'stat::number_of_executed_units' "$build/fuzz/$target.log"
done
