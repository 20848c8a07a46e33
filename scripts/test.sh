#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up and runs all tests: packages, then
#   1. the whole suite on a normal build              ($KV_BUILD_DIR, default build/)
#   2. the whole suite again with AddressSanitizer and
#      UndefinedBehaviorSanitizer                     ($KV_ASAN_DIR, default build-asan/)
#   3. each fuzz target for a short while (clang)     ($KV_FUZZ_DIR, default build-fuzz/)
# The sanitizer build compiles while the normal suite runs. Fails when any
# part fails, after running them all; ends with each suite's summary.
# KV_SKIP_SANITIZE=1 or KV_SKIP_FUZZ=1 leave out step 2 or 3;
# KV_FUZZ_SECONDS sets the time per fuzz target (default 20).
# KV_E2E=1 adds, last, the end-to-end test of the Debian package
# (tests/e2e/package-e2e.sh): a bare Debian 12 root, apt install, a new user
# searching, purge. It needs root and Debian's package registry and takes
# about 10 minutes more, so it is left out unless asked for.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
asan=${KV_ASAN_DIR:-$root/build-asan}
fuzz=${KV_FUZZ_DIR:-$root/build-fuzz}
fuzz_seconds=${KV_FUZZ_SECONDS:-20}
jobs=$(nproc)

"$root/scripts/deps.sh"

step() { printf '\n== %s\n' "$*"; }
failed=()
summary=()
passed=0
failed_tests=0

# Runs ctest in dir, keeps its summary line for the end.
suite() {
  local name=$1 dir=$2 log=$2/ctest.log rc=0
  step "$name suite"
  (cd "$dir" && ctest --output-on-failure -j2) 2>&1 | tee "$log" || rc=$?
  local line
  line=$(grep -E 'tests passed|tests failed' "$log" | tail -1 || true)
  summary+=("$name: ${line:-no summary}")
  # "100% tests passed, 0 tests failed out of 17"
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed_tests=$((failed_tests + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  [ "$rc" -eq 0 ] || failed+=("$name suite")
}

step "Build"
# The benchmark is off by default; its smoke run belongs in both suites.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs"

asan_pid=
if [ "${KV_SKIP_SANITIZE:-0}" != 1 ]; then
  # Compiled (at low priority) while the normal suite runs: the suite mostly
  # waits on its servers, so the two share the cores well.
  cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON -DKV_BUILD_BENCH=ON \
    -DKV_BENCH_SMOKE_ONLY=ON >/dev/null
  nice cmake --build "$asan" -j"$jobs" >"$asan/build.log" 2>&1 &
  asan_pid=$!
fi

suite "Normal" "$build"

if [ -n "$asan_pid" ]; then
  step "Sanitizer build"
  if wait "$asan_pid"; then
    # Qt, fontconfig and the MariaDB client library are not instrumented;
    # leaks found inside them (caches kept until exit) are theirs, not ours.
    # Leaks in our own code still fail the suite.
    cat >"$asan/lsan.supp" <<'EOF'
leak:libQt6
leak:libfontconfig
leak:libfreetype
leak:libglib
leak:libmariadb
EOF
    export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions=$asan/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    suite "Sanitizer" "$asan"
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
  else
    tail -40 "$asan/build.log"
    failed+=("sanitizer build")
    summary+=("Sanitizer: build failed (see $asan/build.log)")
  fi
fi

if [ "${KV_SKIP_FUZZ:-0}" != 1 ]; then
  step "Fuzzing, ${fuzz_seconds} s per target"
  targets=(fuzz_hive:hive fuzz_numbers:numbers)
  if CXX=clang++ cmake -S "$root" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_FUZZ=ON \
       -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null \
     && cmake --build "$fuzz" -j"$jobs" --target "${targets[@]%%:*}"; then
    for t in "${targets[@]}"; do
      target=${t%%:*} corpus=${t#*:}
      # New inputs go to the build directory; the seeds in the repository stay as they are.
      mkdir -p "$fuzz/corpus/$corpus" "$fuzz/artifacts"
      rc=0
      "$fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
        -artifact_prefix="$fuzz/artifacts/$target-" "$fuzz/corpus/$corpus" "$root/fuzz/corpus/$corpus" \
        >"$fuzz/$target.log" 2>&1 || rc=$?
      runs=$(grep -Eo 'Done [0-9]+ runs' "$fuzz/$target.log" | tail -1 || true)
      if [ "$rc" -eq 0 ]; then
        summary+=("$target: ${runs:-ran}, nothing found")
      else
        tail -30 "$fuzz/$target.log"
        failed+=("$target")
        summary+=("$target: FOUND A FAILURE, input in $fuzz/artifacts/ (log $fuzz/$target.log)")
      fi
    done
  else
    failed+=("fuzz build")
    summary+=("Fuzzing: build failed")
  fi
fi

if [ "${KV_E2E:-0}" = 1 ]; then
  step "End to end: the package on a bare Debian 12 root"
  if bash "$root/tests/e2e/package-e2e.sh" "$build" 2>&1 | tee "$build/e2e.log"; then
    summary+=("End to end: passed ($(grep -o 'passed in [0-9]* s' "$build/e2e.log" | tail -1))")
  else
    failed+=("end to end")
    summary+=("End to end: FAILED (log $build/e2e.log)")
  fi
fi

step "Summary"
printf '%s\n' "${summary[@]}"
echo "Tests: $passed passed, $failed_tests failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "All passed."
