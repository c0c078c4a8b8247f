#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the whole suite (CTest) on the release build,
#   2. the engine, physics, UI, audio, store, driving and event tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer (a separate build without the renderer),
#   3. a short smoke run of the benchmarks, so they keep building and running.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$here/scripts/setup.sh"

echo "== build (release)"
"$here/scripts/build.sh"
echo "== tests (release)"
(cd "$here/build" && ctest --output-on-failure -j"$jobs" --timeout 900)

echo "== build (address + undefined sanitizers)"
cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCS_SANITIZE=ON -DCS_BUILD_GAME=OFF -DCS_BUILD_BENCH=OFF >/dev/null
known=$(cmake --build "$here/build-asan" --target help)
san_targets=()
for t in tests_engine_core tests_engine_physics tests_engine_ui tests_engine_audio tests_platform tests_services tests_driving tests_events tests_frontend; do
  if grep -qx "\.\.\. $t" <<<"$known"; then san_targets+=("$t"); fi
done
[ ${#san_targets[@]} -gt 0 ] || { echo "no sanitizer test targets found"; exit 1; }
cmake --build "$here/build-asan" -j"$jobs" --target "${san_targets[@]}"
echo "== tests (sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$here/build-asan" && ctest --output-on-failure -j"$jobs" --timeout 900 -R "^($(IFS='|'; echo "${san_targets[*]/#tests_/}"))\$")

if [ -x "$here/build/bench/countersteer_bench" ]; then
  echo "== benchmarks (smoke run)"
  "$here/build/bench/countersteer_bench" --benchmark_min_time=0.01 >/dev/null
  echo "benchmarks ran"
fi
echo "== all tests passed"
