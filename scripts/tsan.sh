#!/usr/bin/env bash
# The run's worker threads under ThreadSanitizer, natively: the pool and its test, the check
# of a backup archive (whose workers decode the records) and its test, and the stream decoded
# ahead on threads of its own (the install's cabinet) with its tests, with the portable formats
# they use (the rest of the engine is Windows only).
#   scripts/tsan.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/tsan}
mkdir -p "$out"
gtest=/usr/src/googletest/googletest
clang++ -std=c++20 -g -O1 -fsanitize=thread -pthread -I"$root" -I"$gtest/include" -I"$gtest" \
  "$root/engine/backup/ordered_work.cpp" "$root/engine/tests/ordered_work_test.cpp" \
  "$root/formats/deflate.cpp" "$root/formats/memory_stream.cpp" "$root/formats/stream.cpp" \
  "$gtest/src/gtest-all.cc" "$gtest/src/gtest_main.cc" -lz -o "$out/ordered_work_tsan"
clang++ -std=c++20 -g -O1 -fsanitize=thread -pthread -I"$root" -I"$gtest/include" -I"$gtest" \
  "$root/engine/backup/backup_check.cpp" "$root/engine/backup/ordered_work.cpp" "$root/engine/tests/backup_check_test.cpp" \
  "$root/formats/backup_archive.cpp" "$root/formats/deflate.cpp" "$root/formats/fields.cpp" \
  "$root/formats/file_stream.cpp" "$root/formats/file_stream_posix.cpp" \
  "$root/formats/memory_stream.cpp" "$root/formats/path_safety.cpp" "$root/formats/stream.cpp" \
  "$gtest/src/gtest-all.cc" "$gtest/src/gtest_main.cc" -lz -o "$out/backup_check_tsan"
clang++ -std=c++20 -g -O1 -fsanitize=thread -pthread -I"$root" -I"$gtest/include" -I"$gtest" \
  "$root/formats/decode_ahead_stream.cpp" "$root/formats/inflater.cpp" "$root/formats/inflate_stream.cpp" \
  "$root/formats/restart_points.cpp" "$root/formats/sync_marker.cpp" "$root/formats/deflate.cpp" \
  "$root/formats/memory_stream.cpp" "$root/formats/stream.cpp" "$root/formats/fields.cpp" \
  "$root/formats/package.cpp" "$root/formats/path_safety.cpp" \
  "$root/formats/file_stream.cpp" "$root/formats/file_stream_posix.cpp" \
  "$root/formats/tests/inflate_stream_test.cpp" "$root/formats/tests/restart_points_test.cpp" \
  "$root/formats/tests/sync_points_test.cpp" "$root/formats/tests/decode_ahead_failure_test.cpp" \
  "$gtest/src/gtest-all.cc" "$gtest/src/gtest_main.cc" -lz -o "$out/decode_ahead_tsan"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$out/ordered_work_tsan"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$out/backup_check_tsan"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$out/decode_ahead_tsan"
