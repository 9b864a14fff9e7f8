#!/usr/bin/env bash
# Installs what Kolvexer needs, builds everything and runs the whole test
# suite (widget tests offscreen; nothing touches the real home folder, a real
# serial port or the network beyond loopback).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
# The test suites compile with precompiled headers, which the cache accepts
# only with these.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
jobs=$(nproc)
# The suite builds in a tree of its own with the Check build type (light
# optimisation, no debug information) and as a unity build (each target's
# sources compiled in batches of 16): the same code, built in a fraction of
# the time. build/ stays the developers' and the program's tree.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Check "${unity[@]}"
cmake --build build-check -j "$jobs"
# The decoders of outside input (packets, JSON, ini and JPEG files, the depth
# units' messages), and the tool operations (links switched and freed while other threads use them, the
# shutdown), also run under AddressSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=address,undefined \
      -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCHMARKS=OFF "${unity[@]}"
asan_targets=()
for t in test_dl_codec test_dl_packets test_plat_core test_dl_depth test_dl_kernel test_dl_ops; do
  if cmake --build build-asan --target help | grep -q "^$t:"; then
    asan_targets+=("$t")
  fi
done
if [ ${#asan_targets[@]} -gt 0 ]; then
  cmake --build build-asan -j "$jobs" --target "${asan_targets[@]}"
fi
# The threaded suites (log writers, survey data shared by the tool thread,
# the depth collector and the GUI, the tool thread and the controller) also
# run under ThreadSanitizer. Qt is not needed there, so nothing needs
# suppressing.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=thread \
      -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCHMARKS=OFF "${unity[@]}"
tsan_targets=()
for t in test_dl_support test_dl_survey test_dl_depth test_dl_kernel test_dl_ops; do
  if cmake --build build-tsan --target help | grep -q "^$t:"; then
    tsan_targets+=("$t")
  fi
done
if [ ${#tsan_targets[@]} -gt 0 ]; then
  cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Static analysis of the product code (clang-tidy, the checks in .clang-tidy)
# from build-check's compile commands: it sees the code no test runs. The
# suites below spend much of their time waiting on links and clocks, so the
# analysis runs beside them; its report is shown at the end, and any finding
# fails the test command.
bash scripts/analyse.sh build-check >"$logs/analysis.log" 2>&1 &
analysis_pid=$!
status=0
ctest --test-dir build-check -j "$jobs" --output-on-failure --timeout 300 || status=$?
# The AddressSanitizer and ThreadSanitizer suites run as two streams side by
# side (each stream one suite at a time), each into a log shown at the end.
run_asan() {
  local rc=0
  for t in "${asan_targets[@]}"; do
    echo "== AddressSanitizer: $t"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
      timeout 1200 "./build-asan/tests/$t" --gtest_brief=1 || rc=$?
  done
  return $rc
}
run_tsan() {
  local rc=0
  for t in "${tsan_targets[@]}"; do
    echo "== ThreadSanitizer: $t"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      timeout 1200 "./build-tsan/tests/$t" --gtest_brief=1 || rc=$?
  done
  return $rc
}
run_asan >"$logs/asan.log" 2>&1 &
asan_pid=$!
run_tsan >"$logs/tsan.log" 2>&1 &
tsan_pid=$!
wait $asan_pid || status=$?
cat "$logs/asan.log"
wait $tsan_pid || status=$?
cat "$logs/tsan.log"
analysis=0
wait $analysis_pid || analysis=$?
cat "$logs/analysis.log"
if [ "$analysis" -ne 0 ]; then
  echo "== clang-tidy reported findings (listed above)"
  status=$analysis
fi
exit $status
