#!/usr/bin/env bash
# Line coverage of the sources each fuzz target reaches with the corpus it has found so far
# (its scratch corpus in the native tree and its committed seeds): builds the targets once
# more with clang's source coverage (and the sanitizers, whose allocation hooks the targets
# use) in build/fuzz-coverage, replays every input without fuzzing, and prints one llvm-cov
# table per target.
#   scripts/fuzz-coverage.sh [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz-coverage"
native="$root/build/native"
all=(package_fuzz:package_fuzz package_round_trip_fuzz:package_fuzz backup_fuzz:backup_fuzz
     backup_round_trip_fuzz:backup_fuzz manifest_fuzz:manifest_fuzz)
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTRIM_FUZZ=ON -DVANTRIM_SANITIZE=ON -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
for entry in "${all[@]}"; do
  target=${entry%%:*} seeds=${entry#*:}
  if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
  cmake --build "$build" --target "$target" -j 2 >/dev/null
  corpus=("$root/fuzz/corpus/$seeds")
  [ -d "$native/fuzz/corpus-$target" ] && corpus+=("$native/fuzz/corpus-$target")
  rm -f "$build/$target".profraw
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/fuzz/$target" -runs=0 "${corpus[@]}" >/dev/null 2>&1
  llvm-profdata merge -sparse "$build/$target.profraw" -o "$build/$target.profdata"
  echo "== $target"
  llvm-cov report "$build/fuzz/$target" -instr-profile="$build/$target.profdata" \
    -ignore-filename-regex="(^/usr/|googletest|^$root/fuzz/)" | sed "s|$root/||"
done
